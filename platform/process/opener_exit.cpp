/*
 * Maps the opener's exit to a start code; death by a signal leaves no exit status, so it is tested
 * first.
 */
#include "platform/process/opener_exit.h"

namespace plandrel {

std::optional<DocumentStartCode> OpenerFailure(const ChildExit& exit) {
    if (!exit.exitedNormally()) return StartUnknownError;
    switch (exit.exitStatus()) {
    case 0: return std::nullopt;
    case 2: return StartFileNotFound;
    case 3: return StartNoAssociation;
    default: return StartUnknownError;
    }
}

}  // namespace plandrel
