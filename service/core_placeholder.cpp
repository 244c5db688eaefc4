// Keeps zorbex_core non-empty until the scheduler lands.
namespace plandrel { int zorbexCorePlaceholder() { return 0; } }
