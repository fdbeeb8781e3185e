// Pasting a picture on the desktop. SDL's clipboard holds text only, so a paste looks first for
// a picture file the text names (a file manager's copy gives a path or a file:// URI), then asks
// the clipboard tool of the session (wl-paste on Wayland, xclip on X11) for image data and keeps
// it as a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace studio {

// The local path the first line of the text names: a plain absolute path, or a file:// URI
// (percent-escapes decoded, "localhost" allowed as its host). None for anything else.
std::optional<std::string> PathFromClipboardText(std::string_view text);

// A picture file for a paste: the existing file the clipboard's text names, else the clipboard's
// image data written into folder. None when the clipboard holds neither.
std::optional<std::string> PastedPictureFile(std::string_view clipboardText, const std::string& folder);

} // namespace studio
