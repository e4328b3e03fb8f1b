#pragma once
// The event-network layer: events and behaviours wired once into a network,
// then driven by firing event sources.
//
// A firing is one synchronous update of a network, started by firing one of
// its EventSources. In a firing every event carries an ordered list of
// occurrences, possibly empty and possibly several long. The firing runs in
// this order:
//   1. the events reached from the fired source are evaluated, each once;
//      whatever they read from a behaviour is its value from before the firing;
//   2. the commit: every hold and accumulation whose event occurred takes its
//      new value, all of them together;
//   3. the change events (changesOf) occur, carrying the values after the
//      commit, together with the events derived from them;
//   4. the output actions run, for every occurrence, in the order in which the
//      actions were defined.
//
// Every operation that creates a node must be called inside Network::build and
// creates its node in the network being built. The network owns all of its
// nodes, so definitions may refer to one another in cycles without leaking;
// handles are plain pointers, cheap to copy and valid while their network
// lives. Misuse throws std::logic_error. Single-threaded: a network is built,
// started and fired on one thread.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

struct Unit {
    friend bool operator==(Unit, Unit) { return true; }
};

namespace detail {
class NetworkState;
struct Access;
struct SourceSlot;
template <class T>
struct EventNode;
template <class T>
struct BehaviourNode;
template <class T>
struct EventLoopNode;
template <class T>
struct BehaviourLoopNode;
}  // namespace detail

// An event of one network: in each firing, an ordered list of occurrences.
// A default-constructed Event refers to nothing; handing it to an operation
// throws std::logic_error.
template <class T>
class Event {
public:
    Event() = default;

private:
    friend struct detail::Access;
    explicit Event(detail::EventNode<T>* node) : node_(node) {}
    detail::EventNode<T>* node_ = nullptr;
};

// A behaviour of one network: a value at every moment, changing only at the
// commit of a firing. A default-constructed Behaviour refers to nothing.
template <class T>
class Behaviour {
public:
    Behaviour() = default;

private:
    friend struct detail::Access;
    explicit Behaviour(detail::BehaviourNode<T>* node) : node_(node) {}
    detail::BehaviourNode<T>* node_ = nullptr;
};

class Network {
public:
    Network();
    ~Network();  // sources bound to this network ignore firings from then on
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Runs `description` once with this network as the network being built;
    // every operation called inside it creates its nodes here. Returns what it
    // returns. Throws std::logic_error when called inside a build, after start(),
    // or when the description leaves an EventLoop or BehaviourLoop undefined.
    template <class F>
    auto build(F description) -> decltype(description());

    // From now on firings are processed; before, they are ignored. Throws
    // std::logic_error, leaving the network unstarted, when an event is defined
    // through itself without a behaviour's value in between, when a behaviour's
    // value is defined through itself, or when a hold or accumulation is fed by
    // an event derived from changesOf. Throws when called twice.
    void start();

private:
    std::unique_ptr<detail::NetworkState> state_;
};

// A source of occurrences from outside the network. Copies share one source.
template <class T>
class EventSource {
public:
    EventSource();
    // Only inside a build: binds the source to the network being built (once;
    // another network's build throws std::logic_error) and returns its event.
    Event<T> event() const;
    // One firing in which the source's event has exactly this one occurrence;
    // returns when the outputs are done. Ignored before the network is started
    // (and when the source is not bound to a living network); throws
    // std::logic_error when called inside a firing of the same network.
    void fire(const T& value) const;

private:
    std::shared_ptr<detail::SourceSlot> slot_;
};

// No occurrences ever.
template <class T>
Event<T> neverEvent();

// f of each occurrence, in order.
template <class F, class T>
auto mapEvent(F f, Event<T> e) -> Event<std::decay_t<std::invoke_result_t<F&, const T&>>>;

// a's occurrences of the firing, then b's.
template <class T>
Event<T> mergeEvents(Event<T> a, Event<T> b);

// The present values of e's occurrences, in order.
template <class T>
Event<T> keepPresent(Event<std::optional<T>> e);

// All of e's occurrences when `open` was true before the firing, else none.
template <class T>
Event<T> gateEvent(Behaviour<bool> open, Event<T> e);

// `initial` until e occurs; after a firing with occurrences, the last of them.
template <class T>
Behaviour<T> holdLatest(std::type_identity_t<T> initial, Event<T> e);

// Like holdLatest(initial, e) with no start value: reading it before e first
// occurs throws std::logic_error. combineBehaviours may still combine it
// before then, for functions that ignore its value: they are handed a
// value-initialised T (if T has no default constructor, the combination
// throws std::logic_error too).
template <class T>
Behaviour<T> holdLatest(Event<T> e);

// `initial`, and after a firing whose occurrences carry f1 ... fn, the value
// fn(... f1(previous value)).
template <class T>
Behaviour<T> accumulateValues(std::type_identity_t<T> initial, Event<std::function<T(T)>> e);

// Each occurrence replaced by b's value from before the firing.
template <class B, class T>
Event<B> sampleBehaviour(Behaviour<B> b, Event<T> e);

// Each occurrence v replaced by f(v), f being bf's value from before the firing.
template <class R, class T>
Event<R> applyBehaviour(Behaviour<std::function<R(T)>> bf, Event<T> e);

// Always x.
template <class T>
Behaviour<T> constantBehaviour(T x);

// f of the current values of bs. Computed when read, and computed again only
// when one of bs has changed value since. For a result type with operator==,
// a recomputed value equal to the previous one counts as no change: the
// previous value object is kept, and behaviours combined from this one are not
// recomputed for it. Holds and accumulations of such types likewise count a
// commit of an equal value as no change (changesOf still occurs for it).
template <class F, class... Ts>
auto combineBehaviours(F f, Behaviour<Ts>... bs) -> Behaviour<std::decay_t<std::invoke_result_t<F&, const Ts&...>>>;

// One occurrence after the commit of every firing in which an event feeding b
// through holdLatest or accumulateValues occurred (through any number of
// combineBehaviours and BehaviourLoops), carrying b's value after the firing,
// even when unchanged. Events derived from it are evaluated after the commit
// too, and what they read from behaviours are the values after the commit.
template <class T>
Event<T> changesOf(Behaviour<T> b);

// Runs `action` for each occurrence of e, after the firing's commit and
// change events, inside the firing.
template <class T>
void outputAction(Event<T> e, std::type_identity_t<std::function<void(const T&)>> action);

// The committed value: inside a build (the initial value) or between firings.
// During a firing it is the value from before the firing until the commit.
template <class T>
T currentValue(Behaviour<T> b);

// Forward references for cycles. Every cycle must pass through a behaviour's
// value from before the firing (the condition of a gate, a sampled or applied
// behaviour, or a hold). Created inside a build; defined exactly once in the
// same build; a loop left undefined when the build ends, or a BehaviourLoop
// read before it is defined, throws std::logic_error. Copies share one loop.
template <class T>
class EventLoop {
public:
    EventLoop();
    Event<T> event() const;  // occurs exactly when the defining event does
    void define(Event<T> e) const;

private:
    detail::EventLoopNode<T>* node_;
};

template <class T>
class BehaviourLoop {
public:
    BehaviourLoop();
    Behaviour<T> behaviour() const;  // has the defining behaviour's value at every moment
    void define(Behaviour<T> b) const;

private:
    detail::BehaviourLoopNode<T>* node_;
};

// ---------------------------------------------------------------------------
// Implementation. The untyped core (Frp.cpp) schedules firings over the node
// bases below; the typed nodes only move occurrences and values.

namespace detail {

struct NodeBase {
    virtual ~NodeBase() = default;
    NetworkState* owner = nullptr;
    bool awaitingDefinition = false;  // a forward reference not yet defined
};

struct BehaviourNodeBase;

struct EventNodeBase : NodeBase {
    // Evaluated after every parent in a firing: fills this firing's
    // occurrences and tells whether there are any.
    virtual bool evaluate() = 0;
    virtual void clearOccurrences() = 0;
    // At start, after the parents: a loop shares its definition's occurrences.
    virtual void resolve() {}

    std::vector<EventNodeBase*> parents;
    std::size_t index = 0;  // position in creation order
    // For changesOf: the behaviour watched and, from start, the holds and
    // accumulations its value is made of.
    BehaviourNodeBase* watched = nullptr;
    std::vector<BehaviourNodeBase*> roots;
    bool afterCommit = false;
    bool occurred = false;  // in this firing

    bool anyRootCommitted() const;
};

struct BehaviourNodeBase : NodeBase {
    // For holds and accumulations: take the feed's occurrences of this firing;
    // tells whether the value changed.
    virtual bool commit() { return false; }
    // Brings the value up to date (without computing it where no input changed)
    // and returns its version, which grows exactly when the value changes.
    virtual std::uint64_t currentVersion() { return version; }

    EventNodeBase* feed = nullptr;           // holds and accumulations only
    std::vector<BehaviourNodeBase*> inputs;  // behaviours this one's value is made of
    std::size_t index = 0;
    bool committedThisFiring = false;
    bool caches = false;  // keeps its value until an input changes
    bool stale = true;    // for caching nodes: an input may have changed since
    std::uint64_t version = 0;
    std::vector<BehaviourNodeBase*> readers;  // from start: behaviours made of this one
};

inline bool EventNodeBase::anyRootCommitted() const {
    for (const BehaviourNodeBase* r : roots) {
        if (r->committedThisFiring) return true;
    }
    return false;
}

struct SinkBase : NodeBase {
    virtual void run() = 0;
    EventNodeBase* in = nullptr;
};

struct SourceSlot {
    NetworkState* owner = nullptr;
    EventNodeBase* node = nullptr;
    std::size_t index = 0;
};

// Makes the network the one being built for its lifetime; finish() checks
// that the build left no forward reference undefined.
class BuildScope {
public:
    explicit BuildScope(NetworkState& network);  // throws inside another build or once the network is started
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    void finish();

private:
    NetworkState& network_;
};

NetworkState& building();  // throws std::logic_error outside a build
void adopt(NetworkState& network, std::unique_ptr<EventNodeBase> node);
void adopt(NetworkState& network, std::unique_ptr<BehaviourNodeBase> node);
void adopt(NetworkState& network, std::unique_ptr<SinkBase> node);
void adoptLoop(NetworkState& network, NodeBase& loop);
// The build that made `loop`, which must be the one running, with `loop` not
// yet defined.
NetworkState& definingBuild(const NodeBase& loop);
void bindSource(NetworkState& network, const std::shared_ptr<SourceSlot>& slot, EventNodeBase* node);
bool acceptsFiring(const NetworkState& network);  // false before start; throws inside a firing
void runFiring(NetworkState& network, std::size_t source);
[[noreturn]] void misuse(const char* what);

template <class N, class... Args>
N* make(NetworkState& network, Args&&... args) {
    auto node = std::make_unique<N>(std::forward<Args>(args)...);
    N* raw = node.get();
    raw->owner = &network;
    adopt(network, std::move(node));
    return raw;
}

template <class N>
N* makeLoop() {
    NetworkState& network = building();
    N* loop = make<N>(network);
    adoptLoop(network, *loop);
    return loop;
}

template <class T>
struct EventNode : EventNodeBase {
    bool evaluate() override { return !view->empty(); }
    void clearOccurrences() override { occurrences.clear(); }
    const std::vector<T>& current() const { return *view; }

    std::vector<T> occurrences;  // kept between firings so its storage is reused
    const std::vector<T>* view = &occurrences;
};

// Values compared to tell a real change from a recomputation of the same value.
template <class T>
concept Comparable = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
};

// Whether `next` would replace `previous` as a real change.
template <class T>
bool differs(const T& previous, const T& next) {
    if constexpr (Comparable<T>) {
        return !(previous == next);
    } else {
        return true;
    }
}

template <class T>
struct BehaviourNode : BehaviourNodeBase {
    virtual const T& value() = 0;
    // What combineBehaviours hands its function.
    virtual const T& valueOrPlaceholder() { return value(); }
};

struct Access {
    template <class N>
    static N* checked(NetworkState& network, N* node) {
        if (node == nullptr) misuse("an empty Event or Behaviour handle was used");
        if (node->owner != &network) misuse("a node of another network was used in this build");
        return node;
    }
    template <class T>
    static EventNode<T>* node(NetworkState& network, Event<T> e) {
        return checked(network, e.node_);
    }
    template <class T>
    static BehaviourNode<T>* node(NetworkState& network, Behaviour<T> b) {
        return checked(network, b.node_);
    }
    template <class T>
    static BehaviourNode<T>* node(Behaviour<T> b) {
        if (b.node_ == nullptr) misuse("an empty Behaviour handle was read");
        return b.node_;
    }
    template <class T>
    static Event<T> event(EventNode<T>* node) {
        return Event<T>(node);
    }
    template <class T>
    static Behaviour<T> behaviour(BehaviourNode<T>* node) {
        return Behaviour<T>(node);
    }
};

template <class R, class T, class F>
struct MapNode : EventNode<R> {
    MapNode(F f, EventNode<T>* in) : f(std::move(f)), in(in) { this->parents = {in}; }
    bool evaluate() override {
        for (const T& x : in->current()) this->occurrences.push_back(std::invoke(f, x));
        return !this->occurrences.empty();
    }
    F f;
    EventNode<T>* in;
};

template <class T>
struct MergeNode : EventNode<T> {
    MergeNode(EventNode<T>* a, EventNode<T>* b) : a(a), b(b) { this->parents = {a, b}; }
    bool evaluate() override {
        this->occurrences.insert(this->occurrences.end(), a->current().begin(), a->current().end());
        this->occurrences.insert(this->occurrences.end(), b->current().begin(), b->current().end());
        return !this->occurrences.empty();
    }
    EventNode<T>* a;
    EventNode<T>* b;
};

template <class T>
struct KeepPresentNode : EventNode<T> {
    explicit KeepPresentNode(EventNode<std::optional<T>>* in) : in(in) { this->parents = {in}; }
    bool evaluate() override {
        for (const std::optional<T>& x : in->current()) {
            if (x) this->occurrences.push_back(*x);
        }
        return !this->occurrences.empty();
    }
    EventNode<std::optional<T>>* in;
};

// The condition is read only when there is something to let through.
template <class T>
struct GateNode : EventNode<T> {
    GateNode(BehaviourNode<bool>* open, EventNode<T>* in) : open(open), in(in) { this->parents = {in}; }
    bool evaluate() override {
        if (!in->current().empty() && open->value()) this->occurrences = in->current();
        return !this->occurrences.empty();
    }
    BehaviourNode<bool>* open;
    EventNode<T>* in;
};

template <class B, class T>
struct SampleNode : EventNode<B> {
    SampleNode(BehaviourNode<B>* b, EventNode<T>* in) : b(b), in(in) { this->parents = {in}; }
    bool evaluate() override {
        if (!in->current().empty()) this->occurrences.assign(in->current().size(), b->value());
        return !this->occurrences.empty();
    }
    BehaviourNode<B>* b;
    EventNode<T>* in;
};

template <class R, class T>
struct ApplyNode : EventNode<R> {
    ApplyNode(BehaviourNode<std::function<R(T)>>* bf, EventNode<T>* in) : bf(bf), in(in) { this->parents = {in}; }
    bool evaluate() override {
        if (in->current().empty()) return false;
        const std::function<R(T)>& f = bf->value();
        for (const T& x : in->current()) this->occurrences.push_back(f(x));
        return !this->occurrences.empty();
    }
    BehaviourNode<std::function<R(T)>>* bf;
    EventNode<T>* in;
};

template <class T>
struct ChangesNode : EventNode<T> {
    explicit ChangesNode(BehaviourNode<T>* b) : b(b) { this->watched = b; }
    bool evaluate() override {
        if (!this->anyRootCommitted()) return false;
        this->occurrences.push_back(b->value());
        return true;
    }
    BehaviourNode<T>* b;
};

template <class T>
struct EventLoopNode : EventNode<T> {
    EventLoopNode() { this->awaitingDefinition = true; }
    void resolve() override { this->view = target->view; }
    EventNode<T>* target = nullptr;
};

template <class T>
struct SinkNode : SinkBase {
    SinkNode(EventNode<T>* e, std::function<void(const T&)> action) : e(e), action(std::move(action)) { in = e; }
    void run() override {
        for (const T& x : e->current()) action(x);
    }
    EventNode<T>* e;
    std::function<void(const T&)> action;
};

template <class T>
struct ConstantNode : BehaviourNode<T> {
    explicit ConstantNode(T x) : x(std::move(x)) {}
    const T& value() override { return x; }
    T x;
};

template <class T>
struct HoldNode : BehaviourNode<T> {
    HoldNode(std::optional<T> initial, EventNode<T>* e) : held(std::move(initial)), e(e) { this->feed = e; }
    const T& value() override {
        if (!held) misuse("a holdLatest without a start value was read before its event first occurred");
        return *held;
    }
    const T& valueOrPlaceholder() override {
        if constexpr (std::is_default_constructible_v<T>) {
            static const T placeholder{};
            return held ? *held : placeholder;
        } else {
            return value();
        }
    }
    bool commit() override {
        const T& next = e->current().back();
        if (held && !differs(*held, next)) return false;
        held = next;
        ++this->version;
        return true;
    }
    std::optional<T> held;
    EventNode<T>* e;
};

template <class T>
struct AccumulateNode : BehaviourNode<T> {
    AccumulateNode(T initial, EventNode<std::function<T(T)>>* e) : acc(std::move(initial)), e(e) { this->feed = e; }
    const T& value() override { return acc; }
    // All functions or none: a throwing function leaves the value as it was.
    bool commit() override {
        T next = acc;
        for (const std::function<T(T)>& f : e->current()) next = f(std::move(next));
        if (!differs(acc, next)) return false;
        acc = std::move(next);
        ++this->version;
        return true;
    }
    T acc;
    EventNode<std::function<T(T)>>* e;
};

// Guards a value computation against reading itself.
class Reading {
public:
    explicit Reading(bool& flag) : flag_(flag) {
        if (flag_) misuse("a behaviour's value is defined through itself");
        flag_ = true;
    }
    ~Reading() { flag_ = false; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

private:
    bool& flag_;
};

template <class R, class F, class... Ts>
struct CombineNode : BehaviourNode<R> {
    CombineNode(F f, BehaviourNode<Ts>*... bs) : f(std::move(f)), ins(bs...) {
        this->inputs = {bs...};
        this->caches = true;
    }
    const R& value() override {
        refresh();
        return *cache;
    }
    std::uint64_t currentVersion() override {
        refresh();
        return this->version;
    }
    // Recomputes only when an input's version moved since the last computation.
    // An equal result keeps the old object, so that shared values stay
    // pointer-identical and the next comparison downstream is cheap. A throwing
    // f leaves the node stale with its old value.
    void refresh() {
        if (!this->stale && cache) return;
        Reading guard(reading);
        const std::array<std::uint64_t, sizeof...(Ts)> now = std::apply(
            [](auto*... b) { return std::array<std::uint64_t, sizeof...(Ts)>{b->currentVersion()...}; }, ins);
        if (!cache || now != seen) {
            R next = std::apply([this](auto*... b) { return std::invoke(f, b->valueOrPlaceholder()...); }, ins);
            if (!cache || differs(*cache, next)) {
                if (cache) ++this->version;
                cache.emplace(std::move(next));
            }
            seen = now;
        }
        this->stale = false;
    }
    F f;
    std::tuple<BehaviourNode<Ts>*...> ins;
    std::optional<R> cache;
    std::array<std::uint64_t, sizeof...(Ts)> seen{};
    bool reading = false;
};

template <class T>
struct BehaviourLoopNode : BehaviourNode<T> {
    BehaviourLoopNode() { this->awaitingDefinition = true; }
    const T& value() override {
        Reading guard(reading);
        return defined()->value();
    }
    const T& valueOrPlaceholder() override {
        Reading guard(reading);
        return defined()->valueOrPlaceholder();
    }
    std::uint64_t currentVersion() override {
        Reading guard(reading);
        return defined()->currentVersion();
    }
    BehaviourNode<T>* defined() const {
        if (definition == nullptr) misuse("a BehaviourLoop was read before it was defined");
        return definition;
    }
    BehaviourNode<T>* definition = nullptr;
    bool reading = false;
};

}  // namespace detail

template <class F>
auto Network::build(F description) -> decltype(description()) {
    detail::BuildScope scope(*state_);
    if constexpr (std::is_void_v<decltype(description())>) {
        description();
        scope.finish();
    } else {
        decltype(description()) result = description();
        scope.finish();
        return result;
    }
}

template <class T>
EventSource<T>::EventSource() : slot_(std::make_shared<detail::SourceSlot>()) {}

template <class T>
Event<T> EventSource<T>::event() const {
    detail::NetworkState& network = detail::building();
    if (slot_->owner == nullptr) {
        detail::bindSource(network, slot_, detail::make<detail::EventNode<T>>(network));
    } else if (slot_->owner != &network) {
        detail::misuse("an EventSource was used in the builds of two networks");
    }
    return detail::Access::event(static_cast<detail::EventNode<T>*>(slot_->node));
}

template <class T>
void EventSource<T>::fire(const T& value) const {
    if (slot_->owner == nullptr || !detail::acceptsFiring(*slot_->owner)) return;
    auto* node = static_cast<detail::EventNode<T>*>(slot_->node);
    node->occurrences.clear();
    node->occurrences.push_back(value);
    detail::runFiring(*slot_->owner, slot_->index);
}

template <class T>
Event<T> neverEvent() {
    detail::NetworkState& network = detail::building();
    return detail::Access::event(detail::make<detail::EventNode<T>>(network));
}

template <class F, class T>
auto mapEvent(F f, Event<T> e) -> Event<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
    detail::NetworkState& network = detail::building();
    detail::EventNode<T>* in = detail::Access::node(network, e);
    return detail::Access::event<R>(detail::make<detail::MapNode<R, T, F>>(network, std::move(f), in));
}

template <class T>
Event<T> mergeEvents(Event<T> a, Event<T> b) {
    detail::NetworkState& network = detail::building();
    detail::EventNode<T>* first = detail::Access::node(network, a);
    detail::EventNode<T>* second = detail::Access::node(network, b);
    return detail::Access::event<T>(detail::make<detail::MergeNode<T>>(network, first, second));
}

template <class T>
Event<T> keepPresent(Event<std::optional<T>> e) {
    detail::NetworkState& network = detail::building();
    detail::EventNode<std::optional<T>>* in = detail::Access::node(network, e);
    return detail::Access::event<T>(detail::make<detail::KeepPresentNode<T>>(network, in));
}

template <class T>
Event<T> gateEvent(Behaviour<bool> open, Event<T> e) {
    detail::NetworkState& network = detail::building();
    detail::BehaviourNode<bool>* condition = detail::Access::node(network, open);
    detail::EventNode<T>* in = detail::Access::node(network, e);
    return detail::Access::event<T>(detail::make<detail::GateNode<T>>(network, condition, in));
}

template <class T>
Behaviour<T> holdLatest(std::type_identity_t<T> initial, Event<T> e) {
    detail::NetworkState& network = detail::building();
    detail::EventNode<T>* in = detail::Access::node(network, e);
    return detail::Access::behaviour<T>(
        detail::make<detail::HoldNode<T>>(network, std::optional<T>(std::move(initial)), in));
}

template <class T>
Behaviour<T> holdLatest(Event<T> e) {
    detail::NetworkState& network = detail::building();
    detail::EventNode<T>* in = detail::Access::node(network, e);
    return detail::Access::behaviour<T>(detail::make<detail::HoldNode<T>>(network, std::optional<T>(), in));
}

template <class T>
Behaviour<T> accumulateValues(std::type_identity_t<T> initial, Event<std::function<T(T)>> e) {
    detail::NetworkState& network = detail::building();
    detail::EventNode<std::function<T(T)>>* in = detail::Access::node(network, e);
    return detail::Access::behaviour<T>(detail::make<detail::AccumulateNode<T>>(network, std::move(initial), in));
}

template <class B, class T>
Event<B> sampleBehaviour(Behaviour<B> b, Event<T> e) {
    detail::NetworkState& network = detail::building();
    detail::BehaviourNode<B>* sampled = detail::Access::node(network, b);
    detail::EventNode<T>* in = detail::Access::node(network, e);
    return detail::Access::event<B>(detail::make<detail::SampleNode<B, T>>(network, sampled, in));
}

template <class R, class T>
Event<R> applyBehaviour(Behaviour<std::function<R(T)>> bf, Event<T> e) {
    detail::NetworkState& network = detail::building();
    detail::BehaviourNode<std::function<R(T)>>* function = detail::Access::node(network, bf);
    detail::EventNode<T>* in = detail::Access::node(network, e);
    return detail::Access::event<R>(detail::make<detail::ApplyNode<R, T>>(network, function, in));
}

template <class T>
Behaviour<T> constantBehaviour(T x) {
    detail::NetworkState& network = detail::building();
    return detail::Access::behaviour<T>(detail::make<detail::ConstantNode<T>>(network, std::move(x)));
}

template <class F, class... Ts>
auto combineBehaviours(F f, Behaviour<Ts>... bs) -> Behaviour<std::decay_t<std::invoke_result_t<F&, const Ts&...>>> {
    using R = std::decay_t<std::invoke_result_t<F&, const Ts&...>>;
    detail::NetworkState& network = detail::building();
    return detail::Access::behaviour<R>(
        detail::make<detail::CombineNode<R, F, Ts...>>(network, std::move(f), detail::Access::node(network, bs)...));
}

template <class T>
Event<T> changesOf(Behaviour<T> b) {
    detail::NetworkState& network = detail::building();
    detail::BehaviourNode<T>* watched = detail::Access::node(network, b);
    return detail::Access::event<T>(detail::make<detail::ChangesNode<T>>(network, watched));
}

template <class T>
void outputAction(Event<T> e, std::type_identity_t<std::function<void(const T&)>> action) {
    detail::NetworkState& network = detail::building();
    detail::EventNode<T>* in = detail::Access::node(network, e);
    detail::make<detail::SinkNode<T>>(network, in, std::move(action));
}

template <class T>
T currentValue(Behaviour<T> b) {
    return detail::Access::node(b)->value();
}

template <class T>
EventLoop<T>::EventLoop() : node_(detail::makeLoop<detail::EventLoopNode<T>>()) {}

template <class T>
Event<T> EventLoop<T>::event() const {
    return detail::Access::event<T>(node_);
}

template <class T>
void EventLoop<T>::define(Event<T> e) const {
    detail::NetworkState& network = detail::definingBuild(*node_);
    node_->target = detail::Access::node(network, e);
    node_->parents = {node_->target};
    node_->awaitingDefinition = false;
}

template <class T>
BehaviourLoop<T>::BehaviourLoop() : node_(detail::makeLoop<detail::BehaviourLoopNode<T>>()) {}

template <class T>
Behaviour<T> BehaviourLoop<T>::behaviour() const {
    return detail::Access::behaviour<T>(node_);
}

template <class T>
void BehaviourLoop<T>::define(Behaviour<T> b) const {
    detail::NetworkState& network = detail::definingBuild(*node_);
    node_->definition = detail::Access::node(network, b);
    node_->inputs = {node_->definition};
    node_->awaitingDefinition = false;
}
