// Between the reader and the report: each object is judged (its lines
// parsed, its shape and its identity with the tool's output), then
// published (its findings reported, its summary given) in file order.
// Judging is the costly part and objects are independent, so a native build
// judges several at once on a small pool while the reader goes on; a build
// without threads (WebAssembly), or a machine with one processor, runs the
// same steps in order on the calling thread. Memory stays bounded: at most
// twice as many objects as threads (and never more than max_in_flight) wait
// besides the one being read.
#pragma once

#include <memory>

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

class object_pipeline : public object_handler {
public:
    static constexpr unsigned max_threads = 8;
    static constexpr unsigned max_in_flight = 12;

    // `threads` 0 judges on the calling thread.
    object_pipeline(pipeline_stages& stages, const code_policy& policy, unsigned threads);
    ~object_pipeline() override;
    object_pipeline(const object_pipeline&) = delete;
    object_pipeline& operator=(const object_pipeline&) = delete;

    void gap(finding_group& findings) override;
    void object(parsed_object& object) override;
    // Waits for every object still judged and publishes the rest.
    void finish();

    // Threads worth using here: one fewer than the processors this process
    // may run on, at most max_threads (0 where there are none to spare or
    // the build has none).
    static unsigned default_threads();

private:
    struct pool;
    pipeline_stages& stages_;
    analysis_scratch scratch_;  // for judging in order
    std::unique_ptr<pool> pool_;
};

}  // namespace tolvaran::check
