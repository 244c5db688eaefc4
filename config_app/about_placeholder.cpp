// Keeps quenrow_core non-empty until the main window lands.
namespace plandrel { int quenrowCorePlaceholder() { return 0; } }
