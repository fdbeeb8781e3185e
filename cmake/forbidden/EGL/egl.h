#error "Platform header <EGL/egl.h> is reserved for the backends (and GL for engine/gfx); go through an engine interface instead."
