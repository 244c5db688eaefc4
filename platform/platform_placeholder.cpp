// Keeps plandrel_platform non-empty until the first facility lands.
namespace plandrel { int platformPlaceholder() { return 0; } }
