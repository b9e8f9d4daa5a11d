// The fixed frame of a conversation page: the head with its style sheet and logo, the heading
// with the contact, and the footer with the time the page was finished.
#pragma once

#include "export/Clock.h"
#include "export/PageLines.h"

#include <string>

namespace palvo {

// The 30 lines of the page head, the logo included.
void appendPageHead(PageLines& lines);

// The page head up to the logo line, which opens the paragraph of the heading: a page of
// another kind with the same look goes on from there with a caption of its own.
void appendHeadWithLogo(PageLines& lines);

// The two heading lines naming the contact.
void appendHeading(PageLines& lines, const std::string& contactTitle);

// The four footer lines, with one reading of the local clock.
void appendFooter(PageLines& lines, const Clock& clock);

} // namespace palvo
