/*
 * Holds a network's nodes and drives its firings without knowing the types of the values they
 * carry. During a build, nodes are collected in creation order, and events and behaviours get an
 * index that later addresses tables about them. Starting checks the graph for cycles, links
 * behaviours to their readers and settles what each source can reach. A firing then follows that
 * plan through events, commits, change events and outputs. The calls must therefore come in the
 * order build, start, fire, and the graph stays fixed once started.
 */
#include "platform/frp/Frp.hpp"

#include <algorithm>

namespace detail {

namespace {

// What one source's firing does, worked out once at start so that a firing
// only walks these lists.
struct Schedule {
    std::vector<EventNodeBase*> beforeCommit;  // reachable events, parents first
    std::vector<BehaviourNodeBase*> commits;   // holds and accumulations fed by them
    std::vector<EventNodeBase*> afterCommit;   // change events and what derives from them, parents first
    std::vector<SinkBase*> outputs;            // in creation order
};

// Set and cleared by BuildScope. The operations find their network through it, and a non-null
// value is what reveals a nested build.
thread_local NetworkState* beingBuilt = nullptr;

}  // namespace

class NetworkState {
public:
    // Owns every node; the events, behaviours, sinks and loops lists hold plain pointers into it.
    std::vector<std::unique_ptr<NodeBase>> nodes;
    std::vector<EventNodeBase*> events;
    std::vector<BehaviourNodeBase*> behaviours;
    std::vector<SinkBase*> sinks;
    std::vector<NodeBase*> loops;
    std::vector<std::shared_ptr<SourceSlot>> sources;
    std::vector<Schedule> schedules;       // one per source, same index
    std::vector<EventNodeBase*> occurred;  // in the current firing; room for all reserved at start
    bool started = false;
    bool firing = false;
};

void misuse(const char* what) { throw std::logic_error(what); }

NetworkState& building() {
    if (beingBuilt == nullptr) misuse("an event-network operation was used outside Network::build");
    return *beingBuilt;
}

// The index is the list's length before the push, so events[i]->index is i, which the mark, child
// and reached tables rely on. Behaviours are numbered separately, also from 0.
void adopt(NetworkState& network, std::unique_ptr<EventNodeBase> node) {
    node->index = network.events.size();
    network.events.push_back(node.get());
    network.nodes.push_back(std::move(node));
}

void adopt(NetworkState& network, std::unique_ptr<BehaviourNodeBase> node) {
    node->index = network.behaviours.size();
    network.behaviours.push_back(node.get());
    network.nodes.push_back(std::move(node));
}

void adopt(NetworkState& network, std::unique_ptr<SinkBase> node) {
    network.sinks.push_back(node.get());
    network.nodes.push_back(std::move(node));
}

void adoptLoop(NetworkState& network, NodeBase& loop) { network.loops.push_back(&loop); }

NetworkState& definingBuild(const NodeBase& loop) {
    NetworkState& network = building();
    if (loop.owner != &network) misuse("a forward reference was defined outside the build that made it");
    if (!loop.awaitingDefinition) misuse("a forward reference was defined twice");
    return network;
}

// The slot is shared with the EventSource and may outlive the network, so the network keeps it too
// and can unbind it on destruction.
void bindSource(NetworkState& network, const std::shared_ptr<SourceSlot>& slot, EventNodeBase* node) {
    slot->owner = &network;
    slot->node = node;
    slot->index = network.sources.size();
    network.sources.push_back(slot);
}

bool acceptsFiring(const NetworkState& network) {
    if (network.firing) misuse("an EventSource was fired inside a firing of its network");
    return network.started;
}

namespace {

// Marks every caching behaviour made of `b` as to be checked against its
// inputs' versions when next read. A stale node's readers are stale already (a
// node is brought up to date only through reading it, which brings its inputs
// up to date first), so the walk stops at stale ones.
void markReadersStale(const BehaviourNodeBase& b) {
    for (BehaviourNodeBase* r : b.readers) {
        // A BehaviourLoop does not cache, and its stale flag is never reset, so that flag alone
        // says nothing about its readers. Without the test of caches the walk would stop there and
        // combinations beyond the loop would keep old values.
        if (r->caches && r->stale) continue;
        r->stale = true;
        markReadersStale(*r);
    }
}

}  // namespace

// The caller has already put the occurrence into the source's node. With an accumulated time of
// 1.0 and a step of 0.5, events evaluated before the commit still read 1.0; the commit makes it
// 1.5, which change events and outputs then see.
void runFiring(NetworkState& network, std::size_t source) {
    const Schedule& plan = network.schedules[source];
    std::vector<EventNodeBase*>& occurred = network.occurred;
    // Runs however the firing ends, so that the next firing starts clean.
    struct EndOfFiring {
        NetworkState& network;
        const Schedule& plan;
        ~EndOfFiring() {
            for (BehaviourNodeBase* b : plan.commits) b->committedThisFiring = false;
            for (EventNodeBase* e : network.occurred) {
                e->clearOccurrences();
                e->occurred = false;
            }
            network.occurred.clear();
            network.firing = false;
        }
    } end{network, plan};
    network.firing = true;

    auto evaluate = [&](const std::vector<EventNodeBase*>& events) {
        for (EventNodeBase* e : events) {
            if (!e->evaluate()) continue;
            e->occurred = true;
            occurred.push_back(e);
        }
    };
    evaluate(plan.beforeCommit);
    for (BehaviourNodeBase* b : plan.commits) {
        // The plan lists what the source can reach, but a closed gate, for example, may have left
        // this feed without occurrences, and HoldNode::commit takes the last one unconditionally.
        if (!b->feed->occurred) continue;
        const bool changed = b->commit();
        // Set even when the value stayed equal, because changesOf occurs for every commit; only a
        // real change makes readers recompute.
        b->committedThisFiring = true;
        if (changed) markReadersStale(*b);
    }
    evaluate(plan.afterCommit);
    for (SinkBase* k : plan.outputs) k->run();
}

// When this throws, the destructor does not run, so a refused nested build leaves the outer
// build's pointer in place.
BuildScope::BuildScope(NetworkState& network) : network_(network) {
    if (beingBuilt != nullptr) misuse("Network::build was called inside a build");
    if (network.started) misuse("a started network cannot be built further");
    beingBuilt = &network;
}

BuildScope::~BuildScope() { beingBuilt = nullptr; }

// Kept apart from the destructor because it throws, and a destructor must not.
void BuildScope::finish() {
    for (const NodeBase* loop : network_.loops) {
        if (loop->awaitingDefinition) misuse("an EventLoop or BehaviourLoop was left undefined when the build ended");
    }
}

namespace {

enum class Mark : char { unvisited, active, done };

// Depth-first, parents before children; throws on a cycle.
template <class Node, class Parents>
void visitInOrder(Node* n, std::vector<Mark>& marks, std::vector<Node*>& order, Parents parents, const char* cycle) {
    // Active means the node is on the current path, so meeting it again closes a cycle. If d has
    // parents b and c, which share parent a, then a is already done when c reaches it, and the
    // order is a, b, c, d.
    Mark& m = marks[n->index];
    if (m == Mark::done) return;
    if (m == Mark::active) misuse(cycle);
    m = Mark::active;
    for (Node* p : parents(n)) visitInOrder(p, marks, order, parents, cycle);
    m = Mark::done;
    order.push_back(n);
}

template <class Node, class Parents>
std::vector<Node*> topologicalOrder(const std::vector<Node*>& nodes, Parents parents, const char* cycle) {
    std::vector<Mark> marks(nodes.size(), Mark::unvisited);
    std::vector<Node*> order;
    order.reserve(nodes.size());
    for (Node* n : nodes) visitInOrder(n, marks, order, parents, cycle);
    return order;
}

// Every node reachable from `from` along `next`, `from` excluded, each once.
template <class Node, class Next>
std::vector<Node*> reachableFrom(Node* from, std::size_t count, Next next) {
    // The start node is not marked as seen, so leaving it out of the result depends on the graph
    // having passed the cycle check first.
    std::vector<char> seen(count, 0);
    std::vector<Node*> found;
    std::vector<Node*> pending{from};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        for (Node* m : next(n)) {
            if (seen[m->index]) continue;
            seen[m->index] = 1;
            found.push_back(m);
            pending.push_back(m);
        }
    }
    return found;
}

void prepareBehaviours(NetworkState& network) {
    const std::vector<BehaviourNodeBase*>& all = network.behaviours;
    // Called only for its cycle check; the order is dropped. Holds and accumulations have a feed
    // but no inputs, so a cycle through one of them is accepted.
    topologicalOrder(
        all, [](BehaviourNodeBase* b) -> const std::vector<BehaviourNodeBase*>& { return b->inputs; },
        "a behaviour's value is defined through itself");

    // A start that threw may be tried again, so links from the earlier attempt are dropped first.
    for (BehaviourNodeBase* b : all) b->readers.clear();
    for (BehaviourNodeBase* b : all) {
        for (BehaviourNodeBase* in : b->inputs) in->readers.push_back(b);
    }
    for (EventNodeBase* e : network.events) {
        if (e->watched == nullptr) continue;
        e->roots.clear();
        // The walk below leaves out its starting node, so a watched hold or accumulation is added
        // here. A constant yields no roots, and its change event never occurs.
        if (e->watched->feed != nullptr) e->roots.push_back(e->watched);
        for (BehaviourNodeBase* b :
             reachableFrom(e->watched, all.size(),
                           [](BehaviourNodeBase* n) -> const std::vector<BehaviourNodeBase*>& { return n->inputs; })) {
            if (b->feed != nullptr) e->roots.push_back(b);
        }
    }
}

Schedule scheduleFor(const NetworkState& network, EventNodeBase* source, const std::vector<EventNodeBase*>& order,
                     const std::vector<std::vector<EventNodeBase*>>& children) {
    std::vector<char> reached(network.events.size(), 0);
    auto spread = [&](EventNodeBase* from) {
        reached[from->index] = 1;
        for (EventNodeBase* e : reachableFrom(
                 from, network.events.size(),
                 [&](EventNodeBase* n) -> const std::vector<EventNodeBase*>& { return children[n->index]; })) {
            reached[e->index] = 1;
        }
    };
    spread(source);

    Schedule plan;
    for (BehaviourNodeBase* b : network.behaviours) {
        if (b->feed != nullptr && reached[b->feed->index]) plan.commits.push_back(b);
    }
    // One pass is enough: events derived from changesOf may not feed holds or accumulations, so
    // spreading from a change event adds no further commits.
    for (EventNodeBase* e : network.events) {
        const bool triggered = std::any_of(e->roots.begin(), e->roots.end(), [&](BehaviourNodeBase* r) {
            return std::find(plan.commits.begin(), plan.commits.end(), r) != plan.commits.end();
        });
        if (triggered) spread(e);
    }
    // Following the full order keeps parents first in both lists. A child of an after-commit event
    // is itself after-commit, so nothing in the first list waits for the second.
    for (EventNodeBase* e : order) {
        if (!reached[e->index]) continue;
        (e->afterCommit ? plan.afterCommit : plan.beforeCommit).push_back(e);
    }
    for (SinkBase* k : network.sinks) {
        if (reached[k->in->index]) plan.outputs.push_back(k);
    }
    return plan;
}

}  // namespace

}  // namespace detail

Network::Network() : state_(std::make_unique<detail::NetworkState>()) {}

// Clearing the owner makes later calls of fire return at once instead of following a pointer to a
// destroyed network.
Network::~Network() {
    for (const std::shared_ptr<detail::SourceSlot>& slot : state_->sources) {
        slot->owner = nullptr;
        slot->node = nullptr;
    }
}

void Network::start() {
    detail::NetworkState& network = *state_;
    if (network.started) detail::misuse("a network was started twice");
    if (detail::beingBuilt == &network) detail::misuse("a network was started inside its own build");

    detail::prepareBehaviours(network);
    // A gate's condition and a sampled or applied behaviour are not among the parents, so cycles
    // through them pass this check.
    const std::vector<detail::EventNodeBase*> order = detail::topologicalOrder(
        network.events,
        [](detail::EventNodeBase* e) -> const std::vector<detail::EventNodeBase*>& { return e->parents; },
        "an event is defined through itself without passing through a behaviour");
    std::vector<std::vector<detail::EventNodeBase*>> children(network.events.size());
    for (detail::EventNodeBase* e : order) {
        e->afterCommit = e->watched != nullptr;
        for (detail::EventNodeBase* p : e->parents) {
            // One such parent is enough: a merge of a plain event with a change event is evaluated
            // after the commit as a whole.
            e->afterCommit = e->afterCommit || p->afterCommit;
            children[p->index].push_back(e);
        }
    }
    for (detail::BehaviourNodeBase* b : network.behaviours) {
        // Such a feed would occur only after the commit phase had already passed it by.
        if (b->feed != nullptr && b->feed->afterCommit) {
            detail::misuse("a holdLatest or accumulateValues is fed by an event derived from changesOf");
        }
    }
    // A loop copies its target's view pointer, so in a chain of loops the target must be resolved
    // first, which this order ensures.
    for (detail::EventNodeBase* e : order) e->resolve();

    network.schedules.clear();
    for (const std::shared_ptr<detail::SourceSlot>& slot : network.sources) {
        network.schedules.push_back(detail::scheduleFor(network, slot->node, order, children));
    }
    // An event is recorded at most once per firing, so this list never has to grow during one.
    network.occurred.reserve(network.events.size());
    // Set last, so that a throw above leaves the network unstarted.
    network.started = true;
}
