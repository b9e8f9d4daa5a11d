/*
 * Words the reason for a failed copy from two things: the side that failed and the kind of trouble
 * behind the system's code.
 */
#include "export/CopyOutcome.h"

namespace palvo {

std::string_view notCopiedReason(const CopyFailure& failure) {
    using Failure = platform::FileCopyResult::Failure;
    using platform::CopyTrouble;
    const CopyTrouble trouble = platform::copyTroubleOf(failure.code);
    switch (failure.failure) {
    case Failure::notAFile:
        return "ikke en vanlig fil";
    case Failure::gone:
    case Failure::source:
        // A full disk says nothing about reading, so on this side everything but missing access is
        // a plain read error.
        return trouble == CopyTrouble::noAccess ? "ingen lesetilgang" : "lesefeil";
    case Failure::target:
    case Failure::write:
    case Failure::none:
    case Failure::stopped:
        break;
    }
    // Reached by the failures that broke out above; missing access now means writing, not reading.
    switch (trouble) {
    case CopyTrouble::noAccess:
        return "ingen skrivetilgang";
    case CopyTrouble::diskFull:
        return "disken er full";
    case CopyTrouble::other:
        break;
    }
    return "skrivefeil";
}

} // namespace palvo
