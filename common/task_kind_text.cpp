#include "common/task_kind_text.h"

namespace plandrel {

std::string TaskKindText(int type, const StringTable& texts) {
    constexpr int kKindIds[] = {157, 158, 159, 160, 161, 171, 237};  // strings(config): 157 158 159 160 161 171 237
    if (type < 0 || type >= static_cast<int>(std::size(kKindIds))) return std::to_string(type);
    return texts.text(kKindIds[type]);
}

}  // namespace plandrel
