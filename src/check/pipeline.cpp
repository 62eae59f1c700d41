/*
 * Judges objects, on worker threads where there are some, and publishes the results in file order
 * on the reader's thread. object() puts each object in a slot that enters two queues: jobs, from
 * which workers take it, and order, which owns it until it is published. Gaps enter order alone,
 * already done. One mutex guards the queues, the free slots and the done flags of queued slots,
 * while judging runs outside it. finish() has to follow the last object, as destruction publishes
 * nothing.
 */
#include "check/pipeline.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <utility>
#include <vector>

#if !defined(TOLVARAN_CHECK_IN_ORDER)
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#endif

namespace tolvaran::check {

#if defined(TOLVARAN_CHECK_IN_ORDER)

// The header's unique_ptr needs a complete type to destroy, even though no pool is made in this
// build.
struct object_pipeline::pool {};

object_pipeline::object_pipeline(pipeline_stages& stages, const code_policy& /*policy*/,
                                 unsigned /*threads*/)
    : stages_(stages) {}

object_pipeline::~object_pipeline() = default;

unsigned object_pipeline::default_threads() { return 0; }

void object_pipeline::gap(finding_group& findings) { stages_.publish_gap(findings); }

void object_pipeline::object(parsed_object& object) {
    judged_object judged;
    stages_.judge(object, scratch_, judged);
    stages_.publish(object, judged);
}

void object_pipeline::finish() {}

#else

// One entry of the file's order: an object to judge, or the findings of a
// gap, which wait for the objects before them.
struct slot {
    explicit slot(const code_policy& policy) : object(policy), gap(policy) {}
    bool is_gap = false;
    bool done = false;
    parsed_object object;
    finding_group gap;
    judged_object judged;
    std::exception_ptr failure;  // thrown while judging, rethrown on the reader's thread
};

struct object_pipeline::pool {
    pool(pipeline_stages& to_run, const code_policy& policy, unsigned threads) : stages(to_run) {
        // Slots are made once and reused, and their number bounds the memory: 3 threads get 6 and
        // one more, 8 threads get 12 and one more.
        const unsigned in_flight = std::min(max_in_flight, 2 * threads);
        for (unsigned i = 0; i < in_flight + 1; ++i) {
            free.push_back(std::make_unique<slot>(policy));
        }
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([this] { work(); });
        }
    }
    // Workers leave only when jobs is empty, so whatever is still queued gets judged before the
    // joins are over. The slots outlive them, as members are destroyed after this body.
    ~pool() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake_worker.notify_all();
        for (std::thread& t : workers) {
            t.join();
        }
    }
    pool(const pool&) = delete;
    pool& operator=(const pool&) = delete;

    void work() {
        analysis_scratch scratch;
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake_worker.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (jobs.empty()) {
                return;
            }
            slot* s = jobs.front();
            jobs.pop_front();
            // The slot stays in order until done is set, so the pointer remains good without the
            // lock.
            lock.unlock();
            try {
                stages.judge(s->object, scratch, s->judged);
            } catch (...) {
                s->failure = std::current_exception();
            }
            lock.lock();
            // Set after a failure too, or the reader would wait for this slot without end.
            s->done = true;
            wake_reader.notify_one();
        }
    }

    // Publishes the entries at the front that are done; with `wait`, first
    // waits for the front one.
    void publish_front(bool wait) {
        std::unique_lock<std::mutex> lock(mutex);
        if (wait && !order.empty()) {
            wake_reader.wait(lock, [&] { return order.front()->done; });
        }
        while (!order.empty() && order.front()->done) {
            std::unique_ptr<slot> s = std::move(order.front());
            order.pop_front();
            // Workers can go on taking and finishing jobs while this entry is published.
            lock.unlock();
            // A failure surfaces at its place in the file, after the entries before it have been
            // published.
            if (s->failure) {
                std::rethrow_exception(std::exchange(s->failure, nullptr));
            }
            if (s->is_gap) {
                stages.publish_gap(s->gap);
            } else {
                stages.publish(s->object, s->judged);
            }
            lock.lock();
            free.push_back(std::move(s));
        }
    }

    std::unique_ptr<slot> take_free() {
        while (true) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (!free.empty()) {
                    std::unique_ptr<slot> s = std::move(free.back());
                    free.pop_back();
                    return s;
                }
            }
            // With no slot free, the reader waits for the oldest entry, which holds it back when
            // judging falls behind.
            publish_front(true);
        }
    }

    pipeline_stages& stages;
    std::mutex mutex;
    std::condition_variable wake_worker;
    std::condition_variable wake_reader;
    std::deque<slot*> jobs;
    std::deque<std::unique_ptr<slot> > order;
    std::vector<std::unique_ptr<slot> > free;
    std::vector<std::thread> workers;
    bool stopping = false;
};

object_pipeline::object_pipeline(pipeline_stages& stages, const code_policy& policy,
                                 unsigned threads)
    : stages_(stages) {
    if (threads > 0) {
        pool_ = std::make_unique<pool>(stages, policy, threads);
    }
}

object_pipeline::~object_pipeline() = default;

unsigned object_pipeline::default_threads() {
    const unsigned cores = platform::usable_processors();
    // With 4 processors this gives 3, with 16 it gives 8. The test also keeps 0 - 1 from wrapping.
    return cores <= 1 ? 0 : std::min(cores - 1, max_threads);
}

void object_pipeline::gap(finding_group& findings) {
    if (!pool_) {
        stages_.publish_gap(findings);
        return;
    }
    // Publishing what is ready may empty order, and then the gap needs no slot.
    pool_->publish_front(false);
    {
        const std::lock_guard<std::mutex> lock(pool_->mutex);
        if (pool_->order.empty()) {
            // Nothing waits before it.
            stages_.publish_gap(findings);
            return;
        }
    }
    std::unique_ptr<slot> s = pool_->take_free();
    s->is_gap = true;
    s->done = true;
    std::swap(s->gap, findings);
    // After the swap findings holds the slot's earlier group, which has to be emptied for the
    // caller.
    findings.clear();
    const std::lock_guard<std::mutex> lock(pool_->mutex);
    pool_->order.push_back(std::move(s));
}

void object_pipeline::object(parsed_object& object) {
    if (!pool_) {
        judged_object judged;
        stages_.judge(object, scratch_, judged);
        stages_.publish(object, judged);
        return;
    }
    std::unique_ptr<slot> s = pool_->take_free();
    s->is_gap = false;
    s->done = false;
    // The swap hands the slot's previous object back to the caller in exchange, so nothing is
    // copied.
    std::swap(s->object, object);
    {
        const std::lock_guard<std::mutex> lock(pool_->mutex);
        // The raw pointer is taken before the move below empties s.
        pool_->jobs.push_back(s.get());
        pool_->order.push_back(std::move(s));
    }
    pool_->wake_worker.notify_one();
    pool_->publish_front(false);
}

void object_pipeline::finish() {
    if (!pool_) {
        return;
    }
    while (true) {
        {
            const std::lock_guard<std::mutex> lock(pool_->mutex);
            if (pool_->order.empty()) {
                return;
            }
        }
        // The front entry is waited for, so each round removes at least one and the loop ends.
        pool_->publish_front(true);
    }
}

#endif

}  // namespace tolvaran::check
