#error "Platform header <SDL2/SDL.h> is reserved for the backends (and GL for engine/gfx); go through an engine interface instead."
