// Keeps liblonticker.so non-empty until the timer lands.
namespace plandrel { int lontickerPlaceholder() { return 0; } }
