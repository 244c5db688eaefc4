#include "platform/process/opener_exit.h"

#include "platform/process/program_launcher.h"

namespace plandrel {

int OpenerStartCode(const ChildExit& exit) {
    if (!exit.exitedNormally()) return StartUnknownError;
    switch (exit.exitStatus()) {
    case 0: return StartSucceeded;
    case 2: return StartFileNotFound;
    case 3: return StartNoAssociation;
    default: return StartUnknownError;
    }
}

}  // namespace plandrel
