// The lines of a page that link an attachment's copy, kept until the copies are made: a line
// whose copy failed is then written anew by the markup that wrote it. One helper serves every
// edition.
#pragma once

#include "export/CopyOutcome.h"
#include "export/PageLines.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class LinkedCopies {
public:
    struct Link {
        std::size_t line; // in the lines not settled yet
        std::size_t copy;
        std::string fileName;
        std::string id; // the entry's anchor, where the edition gives entries one
    };
    using FailureOf = std::function<const CopyFailure*(std::size_t copy)>;
    using Rewrite = std::function<void(std::string& line, const Link&, const CopyFailure&)>;

    // The last line added links this copy.
    void add(const PageLines& lines, std::size_t copy, std::string_view fileName,
             std::string_view id = {}) {
        links_.push_back({lines.size() - 1, copy, std::string(fileName), std::string(id)});
    }

    bool empty() const noexcept { return links_.empty(); }

    // Once the copies are made: each line whose copy failed is rewritten, and the lines are
    // settled.
    void settle(PageLines& lines, const FailureOf& failureOf, const Rewrite& rewrite) {
        for (const Link& link : links_)
            if (const CopyFailure* failure = failureOf(link.copy))
                rewrite(lines[link.line], link, *failure);
        links_.clear();
    }

private:
    std::vector<Link> links_;
};

} // namespace palvo
