// Between the reader and the report: each object is judged (its lines
// parsed, its shape and its identity with the tool's output), then
// published (its findings reported, its summary given) in file order.
// Judging is the costly part and objects are independent, so a native build
// may judge several at once on a small pool while the reader goes on; a
// build without threads (WebAssembly), or a machine with one processor,
// runs the same steps in order on the calling thread.
//
// Threads cost: starting them, and handing each piece of work over. So by
// default a file is judged in order until it has handed on pool_after bytes
// of objects, and only then are the threads started (once for the whole
// run, kept for the files after); objects go to them in batches of about
// batch_bytes, not one by one. Objects of fewer than pool_object_bytes on
// average are judged in order all the same: handing over an object that
// small (its arrays to another processor's cache and back) costs more than
// judging it. A thread that cannot start is no failure:
// the pool runs with those that did, or the objects are judged in order.
// Memory stays bounded: at most twice as many batches as threads (and never
// more than max_in_flight) wait besides the one being filled, and a batch
// holds one object more than batch_bytes' worth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "check/analysis.hpp"
#include "check/identity.hpp"
#include "check/reader.hpp"

namespace tolvaran::check {

struct judged_object {
    object_summary summary;
    identity_result identity;
};

class pipeline_stages {
public:
    pipeline_stages() = default;
    virtual ~pipeline_stages() = default;
    pipeline_stages(const pipeline_stages&) = delete;
    pipeline_stages& operator=(const pipeline_stages&) = delete;
    // May run on any thread, for several objects at once: it touches only
    // its arguments.
    virtual void judge(parsed_object& object, analysis_scratch& scratch,
                       judged_object& judged) const = 0;
    // On the reader's thread, in file order.
    virtual void publish_gap(finding_group& findings) = 0;
    virtual void publish(parsed_object& object, judged_object& judged) = 0;
};

// The threads that judge beside the reader, for a whole run of several
// files: none running until a pipeline asks for them.
class judge_threads {
public:
    // `wanted` threads at most; `at_once`: a file uses them from its first
    // object (as --threads N asks), else only past pool_after bytes.
    judge_threads(unsigned wanted, bool at_once);
    ~judge_threads();
    judge_threads(const judge_threads&) = delete;
    judge_threads& operator=(const judge_threads&) = delete;

    // The default: one fewer than the processors this process may run on,
    // at most object_pipeline::max_threads (0 where there are none to spare
    // or the build has none), started once a file's bytes justify them.
    static judge_threads by_default();

    [[nodiscard]] bool at_once() const { return at_once_; }
    // Starts the threads the first time; gives how many run (0 when none
    // could start, or none are wanted).
    unsigned start();

    struct state;  // the queue the threads take batches from

private:
    friend class object_pipeline;
    unsigned wanted_;
    bool at_once_;
    std::unique_ptr<state> state_;
};

class object_pipeline : public object_handler {
public:
    static constexpr unsigned max_threads = 8;
    static constexpr unsigned max_in_flight = 8;
    static constexpr std::size_t batch_bytes = std::size_t{32} * 1024;
    static constexpr std::uint64_t pool_after = std::uint64_t{4} << 20U;
    static constexpr std::uint64_t pool_object_bytes = 256;

    object_pipeline(pipeline_stages& stages, const code_policy& policy, judge_threads& threads);
    // Waits for batches still being judged (after a failure), publishing
    // nothing.
    ~object_pipeline() override;
    object_pipeline(const object_pipeline&) = delete;
    object_pipeline& operator=(const object_pipeline&) = delete;

    void gap(finding_group& findings) override;
    void object(parsed_object& object) override;
    // Waits for every object still judged and publishes the rest.
    void finish();

    struct batch;

private:
    void judge_in_order(parsed_object& object);
    void submit();
    // Publishes the batches at the front that are judged; with `wait`,
    // first waits for the front one.
    void publish_front(bool wait);
    batch& filling();

    pipeline_stages& stages_;
    const code_policy& policy_;
    judge_threads& threads_;
    analysis_scratch scratch_;  // for judging in order
    std::uint64_t bytes_in_order_ = 0;
    std::uint64_t objects_in_order_ = 0;
    unsigned running_ = 0;  // threads this file hands batches to; 0 judges in order
    std::unique_ptr<batch> filling_;
    std::deque<std::unique_ptr<batch>> order_;
    std::vector<std::unique_ptr<batch>> free_;
};

}  // namespace tolvaran::check
