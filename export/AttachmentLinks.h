// What an attachment's link is: which names may be joined into a path at all, and how a path
// is written into an href, for the client's own folder and for a folder handed over.
#pragma once

#include <string>
#include <string_view>

namespace palvo {

// A name that cannot leave the folder it is joined to: no separator, no NUL (which would end
// the path the system sees early), neither "." nor "..".
bool isSinglePathComponent(std::string_view name);

// The path or URL as an href carries it: every byte that a browser would read otherwise (an
// escape, a fragment, a query, a separator, dropped or replaced) percent-encoded, and so is
// every character that the page encoding cannot carry exactly (as its UTF-8 bytes).
std::string linkTarget(std::string_view path);
// The same appended to a target. Each character is encoded on its own, so the target of a path
// is the targets of its parts, cut anywhere after an ASCII byte, one after the other.
void appendLinkTarget(std::string& target, std::string_view path);

// A relative URL made of "/"-separated names, ASCII only: every byte but the unreserved ASCII
// characters and "/" percent-encoded, so that it opens the same file whatever the code page of
// the system that reads it.
std::string handoverLinkTarget(std::string_view path);

} // namespace palvo
