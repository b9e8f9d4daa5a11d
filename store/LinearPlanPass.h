// The thread that takes the first pass's rows apart (their contacts, fingerprints and groups)
// while the engine's thread reads on. Included by the linear plan only.
#pragma once

#include "store/BatchRing.h"
#include "store/LinearPlan.h"

#include <exception>
#include <thread>
#include <vector>

namespace palvo {

class LinearPlan::PassCounter {
public:
    PassCounter(LinearPlan& plan, RowsByStored& rowsByStored);
    // Where the pass ends early, what is left is not taken apart.
    ~PassCounter();
    PassCounter(const PassCounter&) = delete;
    PassCounter& operator=(const PassCounter&) = delete;

    // The next row to fill, in the batch being filled.
    PassRow& next();
    // Hands the batch over once it is full; raises what taking the rows apart raised.
    void handOverIfFull();
    // Waits until every row is taken apart; raises what that raised.
    void finish();

private:
    struct Batch {
        std::vector<PassRow> rows; // their storage is kept from one use to the next
        std::size_t count = 0;
    };

    void work();
    void end();

    LinearPlan& plan_;
    RowsByStored& rowsByStored_;
    BatchRing<Batch> ring_;
    Batch* filling_;
    bool ended_ = false;
    std::exception_ptr failure_; // the counting thread's, read once it is joined
    std::thread thread_;
};

} // namespace palvo
