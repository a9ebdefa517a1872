// The font rasteriser and rectangle packer the system ImGui library was built against: it expects
// them from the stb library rather than carrying its own copies, so they are compiled here.
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
