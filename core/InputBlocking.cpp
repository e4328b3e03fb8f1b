/*
 * Looks up whether a schedule blocks at a local time, and merges two schedules into one that
 * blocks while either does. Both walk the segments in order and keep no state between calls. The
 * merge consumes its two lists in step, cutting the longer head so that each pass finishes at
 * least one segment.
 */
#include "core/InputBlocking.hpp"

#include <cstddef>
#include <optional>

bool scheduleBlockedAt(const Schedule& s, float t) {
    for (const ScheduleSegment& segment : s) {
        if (t < 0.0f) return false;
        if (t < segment.length) return segment.blocks;
        // Makes t local to the next segment: with lengths 1 and 2, t = 2.5 becomes 1.5 and the
        // second segment decides.
        t = t - segment.length;
    }
    return false;
}

Schedule mergeSchedules(Schedule s1, Schedule s2) {
    Schedule merged;
    // Each side is its first segment (possibly cut) and the segments after
    // index `next`.
    std::size_t next1 = 0;
    std::size_t next2 = 0;
    auto advance = [](const Schedule& s, std::size_t& next) -> std::optional<ScheduleSegment> {
        if (next < s.size()) return s[next++];
        return std::nullopt;
    };
    std::optional<ScheduleSegment> head1 = advance(s1, next1);
    std::optional<ScheduleSegment> head2 = advance(s2, next2);
    while (head1 && head2) {
        const auto [f1, l1] = *head1;
        const auto [f2, l2] = *head2;
        if (l1 < l2) {
            merged.push_back({f1 || f2, l1});
            head1 = advance(s1, next1);
            // The remainder keeps its own flag: lengths 1 and 3 leave 2, and an infinite length
            // stays infinite.
            head2 = ScheduleSegment{f2, l2 - l1};
        } else if (l1 > l2) {
            merged.push_back({f1 || f2, l2});
            head1 = ScheduleSegment{f1, l1 - l2};
            head2 = advance(s2, next2);
        } else {
            // Equal lengths, or a NaN on either side.
            merged.push_back({f1 || f2, l1});
            head1 = advance(s1, next1);
            head2 = advance(s2, next2);
        }
    }
    // At most one side is left; it ends the result unchanged.
    auto appendRest = [&merged](const std::optional<ScheduleSegment>& head, const Schedule& s, std::size_t next) {
        if (!head) return;
        merged.push_back(*head);
        merged.insert(merged.end(), s.begin() + static_cast<std::ptrdiff_t>(next), s.end());
    };
    appendRest(head1, s1, next1);
    appendRest(head2, s2, next2);
    return merged;
}
