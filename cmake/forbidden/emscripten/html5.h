#error "Platform header <emscripten/html5.h> is reserved for the backends (and GL for engine/gfx); go through an engine interface instead."
