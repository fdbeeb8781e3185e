#error "Platform header <emscripten.h> is reserved for the backends (and GL for engine/gfx); go through an engine interface instead."
