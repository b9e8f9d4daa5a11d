/*
 * Counts the first pass's rows on a second thread: next() fills batches, the ring passes them to
 * work(), and finish() or the destructor joins the thread.
 */
#include "store/LinearPlanPass.h"

namespace palvo {

namespace {

constexpr std::size_t batchCount = 4;
constexpr std::size_t batchRows = 2048;

} // namespace

LinearPlan::PassCounter::PassCounter(LinearPlan& plan, RowsByStored& rowsByStored)
    : plan_(plan), rowsByStored_(rowsByStored), ring_(batchCount), filling_(&ring_.filling()) {
    thread_ = std::thread([this] { work(); });
}

LinearPlan::PassCounter::~PassCounter() {
    if (ended_)
        return;
    if (filling_)
        filling_->count = 0;
    ring_.handOver(true);
    thread_.join();
}

void LinearPlan::PassCounter::work() {
    try {
        while (const Batch* batch = ring_.take())
            for (std::size_t i = 0; i < batch->count; ++i)
                plan_.countRow(batch->rows[i], rowsByStored_);
    } catch (...) {
        // An exception leaving a thread's function would end the process, so it is kept here for
        // end() to rethrow.
        failure_ = std::current_exception();
        ring_.close();
    }
}

// A reused row still holds its former values, and the reference lasts only until the next call,
// which may grow the vector.
LinearPlan::PassRow& LinearPlan::PassCounter::next() {
    if (filling_->count == filling_->rows.size())
        filling_->rows.emplace_back();
    return filling_->rows[filling_->count++];
}

void LinearPlan::PassCounter::handOverIfFull() {
    if (filling_->count < batchRows)
        return;
    filling_ = ring_.handOver(false);
    if (filling_)
        filling_->count = 0;
    else
        end(); // the counting thread gave up
}

void LinearPlan::PassCounter::finish() {
    ring_.handOver(true);
    end();
}

void LinearPlan::PassCounter::end() {
    // Set before the join and the rethrow, so that the destructor does not join a second time.
    ended_ = true;
    thread_.join();
    if (failure_)
        std::rethrow_exception(failure_);
}

} // namespace palvo
