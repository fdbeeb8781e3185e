#error "Platform header <GLES3/gl3.h> is reserved for the backends (and GL for engine/gfx); go through an engine interface instead."
