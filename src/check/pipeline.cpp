#include "check/pipeline.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#if !defined(TOLVARAN_CHECK_IN_ORDER)
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#endif

namespace tolvaran::check {

// One entry of the file's order: an object to judge, or the findings of a
// gap, which wait for the objects before them.
struct pipeline_entry {
    explicit pipeline_entry(const code_policy& policy) : object(policy), gap(policy) {}
    bool is_gap = false;
    parsed_object object;
    finding_group gap;
    judged_object judged;
};

// Entries handed to a thread together; kept with their arrays' capacity
// for the next batch.
struct object_pipeline::batch {
    const pipeline_stages* stages = nullptr;
    std::vector<std::unique_ptr<pipeline_entry>> entries;
    std::size_t used = 0;
    std::size_t bytes = 0;
    bool done = false;
    std::exception_ptr failure;  // thrown while judging, rethrown on the reader's thread

    pipeline_entry& next(const code_policy& policy) {
        if (used == entries.size()) {
            entries.push_back(std::make_unique<pipeline_entry>(policy));
        }
        return *entries[used++];
    }
    void judge(analysis_scratch& scratch) {
        try {
            for (std::size_t i = 0; i < used; ++i) {
                pipeline_entry& e = *entries[i];
                if (!e.is_gap) {
                    stages->judge(e.object, scratch, e.judged);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

void object_pipeline::judge_in_order(parsed_object& object) {
    judged_object judged;
    stages_.judge(object, scratch_, judged);
    stages_.publish(object, judged);
}

object_pipeline::batch& object_pipeline::filling() {
    if (!filling_) {
        if (free_.empty()) {
            filling_ = std::make_unique<batch>();
        } else {
            filling_ = std::move(free_.back());
            free_.pop_back();
        }
        filling_->stages = &stages_;
        filling_->used = 0;
        filling_->bytes = 0;
        filling_->done = false;
    }
    return *filling_;
}

#if defined(TOLVARAN_CHECK_IN_ORDER)

struct judge_threads::state {};

// No threads in this build: none is ever wanted.
judge_threads::judge_threads(unsigned /*wanted*/, bool at_once) : wanted_(0), at_once_(at_once) {}
judge_threads::~judge_threads() = default;
judge_threads judge_threads::by_default() { return judge_threads(0, false); }
unsigned judge_threads::start() { return wanted_; }

object_pipeline::~object_pipeline() = default;

void object_pipeline::submit() {}

void object_pipeline::publish_front(bool /*wait*/) {}

#else

struct judge_threads::state {
    std::mutex mutex;
    std::condition_variable wake_worker;
    std::condition_variable wake_reader;
    std::deque<object_pipeline::batch*> jobs;
    std::vector<std::thread> workers;
    bool started = false;
    bool stopping = false;

    void work() {
        analysis_scratch scratch;
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake_worker.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (jobs.empty()) {
                return;
            }
            object_pipeline::batch* b = jobs.front();
            jobs.pop_front();
            lock.unlock();
            b->judge(scratch);
            lock.lock();
            b->done = true;
            wake_reader.notify_all();
        }
    }
};

judge_threads::judge_threads(unsigned wanted, bool at_once)
    : wanted_(std::min(wanted, object_pipeline::max_threads)),
      at_once_(at_once),
      state_(std::make_unique<state>()) {}

judge_threads::~judge_threads() {
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake_worker.notify_all();
    for (std::thread& t : state_->workers) {
        t.join();
    }
}

judge_threads judge_threads::by_default() {
    const unsigned cores = platform::usable_processors();
    return judge_threads(cores <= 1 ? 0 : std::min(cores - 1, object_pipeline::max_threads),
                         false);
}

unsigned judge_threads::start() {
    if (!state_->started) {
        state_->started = true;
        try {
            state_->workers.reserve(wanted_);
            for (unsigned i = 0; i < wanted_; ++i) {
                state_->workers.emplace_back([s = state_.get()] { s->work(); });
            }
        } catch (const std::exception&) {
            // Out of threads or of memory for a stack: the ones that
            // started are enough, and none is enough too.
        }
    }
    return static_cast<unsigned>(state_->workers.size());
}

object_pipeline::~object_pipeline() {
    if (order_.empty()) {
        return;
    }
    judge_threads::state& s = *threads_.state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.wake_reader.wait(lock, [&] {
        return std::all_of(order_.begin(), order_.end(),
                           [](const std::unique_ptr<batch>& b) { return b->done; });
    });
}

void object_pipeline::submit() {
    const std::size_t in_flight = std::min<std::size_t>(max_in_flight, std::size_t{2} * running_);
    while (order_.size() >= in_flight) {
        publish_front(true);
    }
    judge_threads::state& s = *threads_.state_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.jobs.push_back(filling_.get());
    }
    order_.push_back(std::move(filling_));
    s.wake_worker.notify_one();
}

void object_pipeline::publish_front(bool wait) {
    judge_threads::state& s = *threads_.state_;
    while (!order_.empty()) {
        batch& front = *order_.front();
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            if (wait) {
                s.wake_reader.wait(lock, [&] { return front.done; });
                wait = false;
            } else if (!front.done) {
                return;
            }
        }
        std::unique_ptr<batch> b = std::move(order_.front());
        order_.pop_front();
        if (b->failure) {
            std::rethrow_exception(std::exchange(b->failure, nullptr));
        }
        for (std::size_t i = 0; i < b->used; ++i) {
            pipeline_entry& e = *b->entries[i];
            if (e.is_gap) {
                stages_.publish_gap(e.gap);
            } else {
                stages_.publish(e.object, e.judged);
            }
        }
        free_.push_back(std::move(b));
    }
}

#endif

object_pipeline::object_pipeline(pipeline_stages& stages, const code_policy& policy,
                                 judge_threads& threads)
    : stages_(stages), policy_(policy), threads_(threads) {
    if (threads.at_once()) {
        running_ = threads.start();
    }
}

void object_pipeline::gap(finding_group& findings) {
    if (running_ == 0 || (order_.empty() && !filling_)) {
        // Nothing waits before it.
        stages_.publish_gap(findings);
        return;
    }
    pipeline_entry& e = filling().next(policy_);
    e.is_gap = true;
    std::swap(e.gap, findings);
    findings.clear();
}

void object_pipeline::object(parsed_object& object) {
    if (running_ == 0) {
        bytes_in_order_ += object.byte_count;
        judge_in_order(object);
        if (bytes_in_order_ >= pool_after) {
            running_ = threads_.start();
        }
        return;
    }
    batch& b = filling();
    pipeline_entry& e = b.next(policy_);
    e.is_gap = false;
    b.bytes += object.byte_count;
    std::swap(e.object, object);
    if (b.bytes >= batch_bytes) {
        submit();
    }
    publish_front(false);
}

void object_pipeline::finish() {
    if (filling_) {
        submit();
    }
    while (!order_.empty()) {
        publish_front(true);
    }
}

}  // namespace tolvaran::check
