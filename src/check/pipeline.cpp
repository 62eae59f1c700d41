/*
 * Judges parsed objects and publishes the results in the order they arrived, either at once on the
 * calling thread or in batches on worker threads. A batch is filled by the reader, queued as a job
 * while order_ keeps its place, judged by one worker, published from the front of order_, then
 * kept in free_ for reuse. One mutex guards the job queue and the done flags; a batch's contents
 * need no lock, since they belong to the worker from queueing until done is set. The judge_threads
 * object must outlive every pipeline that uses it.
 */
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

// An object to judge, and what its judging gives.
struct pipeline_entry {
    explicit pipeline_entry(const code_policy& policy) : object(policy) {}
    parsed_object object;
    judged_object judged;
};

// Objects handed to a thread together, and the findings of the gaps
// between them, which wait for the objects before them; kept with their
// arrays' capacity for the next batch (objects and gaps apart, so that an
// object's arrays go on serving objects).
struct object_pipeline::batch {
    const pipeline_stages* stages = nullptr;
    std::vector<std::unique_ptr<pipeline_entry>> objects;
    std::vector<std::unique_ptr<finding_group>> gaps;
    std::vector<bool> is_gap;  // the file's order of both
    // Entries from this index on are left from an earlier use of the batch; they are neither
    // judged nor published.
    std::size_t objects_used = 0;
    std::size_t gaps_used = 0;
    std::size_t bytes = 0;
    bool done = false;
    std::exception_ptr failure;  // thrown while judging, rethrown on the reader's thread

    pipeline_entry& next_object(const code_policy& policy) {
        if (objects_used == objects.size()) {
            objects.push_back(std::make_unique<pipeline_entry>(policy));
        }
        is_gap.push_back(false);
        return *objects[objects_used++];
    }
    finding_group& next_gap(const code_policy& policy) {
        if (gaps_used == gaps.size()) {
            gaps.push_back(std::make_unique<finding_group>(policy));
        }
        is_gap.push_back(true);
        return *gaps[gaps_used++];
    }
    // Runs on a worker with the mutex released. The first exception ends the batch's judging and
    // is kept, because one leaving a thread's function would end the program.
    void judge(analysis_scratch& scratch) {
        try {
            for (std::size_t i = 0; i < objects_used; ++i) {
                pipeline_entry& e = *objects[i];
                stages->judge(e.object, scratch, e.judged);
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

// The counts restart but the entries stay, so their arrays are reused. The failure needs no reset:
// a batch that failed is never put in free_.
object_pipeline::batch& object_pipeline::filling() {
    if (!filling_) {
        if (free_.empty()) {
            filling_ = std::make_unique<batch>();
        } else {
            filling_ = std::move(free_.back());
            free_.pop_back();
        }
        filling_->stages = &stages_;
        filling_->objects_used = 0;
        filling_->gaps_used = 0;
        filling_->is_gap.clear();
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

// start() gives 0 in this build, so running_ stays 0 and no batch is ever made: there is nothing
// to submit or publish.
void object_pipeline::submit() {}

void object_pipeline::publish_front(bool /*wait*/) {}

#else

constexpr std::size_t thread_stack_bytes = std::size_t{1} << 20U;

struct judge_threads::state {
    std::mutex mutex;
    std::condition_variable wake_worker;
    std::condition_variable wake_reader;
    // Not owned: the pipeline's order_ owns the batches, so a batch must not be destroyed before
    // its worker is done.
    std::deque<object_pipeline::batch*> jobs;
    std::vector<std::thread> workers;
    bool started = false;
    bool stopping = false;

    void work() {
        analysis_scratch scratch;
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            // Stopping alone does not end a worker: it leaves only once the queue is empty, so
            // jobs already queued are still judged.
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
        // Set under the mutex, so that a worker between testing its condition and falling asleep
        // cannot miss the wake-up.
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
    // Testing for <= 1 also keeps 0 from wrapping around in the subtraction. Four processors give
    // 3 threads, sixteen give 8.
    return judge_threads(cores <= 1 ? 0 : std::min(cores - 1, object_pipeline::max_threads), false);
}

unsigned judge_threads::start() {
    if (!state_->started) {
        // Set before trying, so that a failed start is not tried again for each later object or
        // file.
        state_->started = true;
        // Judging calls go a few frames deep and keep their arrays on the
        // heap: a small stack each lets the threads fit where the address
        // space is limited.
        platform::use_thread_stacks_of(thread_stack_bytes);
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

// Workers hold plain pointers to the batches in order_, so these must all be done before the
// members are destroyed.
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
    // One thread allows 2 batches in flight, three allow 6, four or more 8. At the limit the
    // reader waits for the front batch, which is what bounds memory.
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
                // Later batches may be done already, but publishing them now would break the
                // file's order.
                return;
            }
        }
        // Taken out of order_ before anything can throw, so that the destructor then waits only
        // for the batches after it.
        std::unique_ptr<batch> b = std::move(order_.front());
        order_.pop_front();
        if (b->failure) {
            std::rethrow_exception(std::exchange(b->failure, nullptr));
        }
        std::size_t object = 0;
        std::size_t gap = 0;
        // The flags merge the two arrays again: true, false, false, true publishes gap 0, object
        // 0, object 1, gap 1.
        for (const bool is_gap : b->is_gap) {
            if (is_gap) {
                stages_.publish_gap(*b->gaps[gap++]);
            } else {
                pipeline_entry& e = *b->objects[object++];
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
    if (findings.empty()) {
        return;  // nothing to publish, so nothing to keep in order
    }
    std::swap(filling().next_gap(policy_), findings);
    // The swap brought back a group from the batch's store, perhaps with findings already
    // published; the caller must get it empty.
    findings.clear();
}

void object_pipeline::object(parsed_object& object) {
    if (running_ == 0) {
        bytes_in_order_ += object.byte_count;
        ++objects_in_order_;
        judge_in_order(object);
        // Both tests must hold: 4 MiB in 10,000 objects starts the threads, but 20,000 objects
        // need 5,120,000 bytes. Everything so far is already published, so the change to batches
        // keeps the order.
        if (bytes_in_order_ >= pool_after &&
            bytes_in_order_ >= pool_object_bytes * objects_in_order_) {
            running_ = threads_.start();
            if (running_ > 0) {
                scratch_ = analysis_scratch{};  // the threads have their own
            }
        }
        return;
    }
    batch& b = filling();
    // Read before the swap, after which `object` holds whatever the batch's entry held before.
    b.bytes += object.byte_count;
    std::swap(b.next_object(policy_).object, object);
    if (b.bytes >= batch_bytes) {
        submit();
    }
    publish_front(false);
}

void object_pipeline::finish() {
    // The last batch is rarely full, and may hold gaps alone; it still goes through a worker, so
    // that it is published after those before it.
    if (filling_) {
        submit();
    }
    while (!order_.empty()) {
        publish_front(true);
    }
}

}  // namespace tolvaran::check
