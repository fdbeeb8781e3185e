// The platform services in a browser.
//
//   WebGallery      pick: a file input (accept="image/*") opened on the frame after the tap, while
//                   the tap's user activation is still valid; the browser decodes the picked file
//                   (EXIF orientation honoured, whatever formats it knows, HEIC where it can) and
//                   the pixels wait under a path for LoadImageAtPath. Save: PNG through the
//                   engine's writer (JPEG through the browser), kept in IndexedDB under the album's
//                   name, with persistent storage requested, and downloaded under the same name.
//                   A picture dropped on the page or pasted is decoded the same way and arrives
//                   as a picture file (Input::pictureFiles).
//   WebShareSheet   the Web Share API with the file; where files cannot be shared the picture is
//                   downloaded and a toast says so. A page cannot aim a share at one app or see
//                   which apps are installed: IsAppInstalled answers true, so every target opens
//                   the system sheet (which offers whatever the device has) and no "not
//                   installed" toast appears.
//   WebRequests     fetch; pictures decoded by the browser.
//   WebPrefsStore   localStorage, one key per setting under "studio.prefs.".
//   WebFiles        Emscripten's in-memory file system for the temporary and data folders (gone
//                   on reload); URLs open in a new tab, http and https only.
//   WebHaptics      navigator.vibrate where the browser has it.
// Every service call is also handed to the page (window.studioJournal), which is the web's local
// record of analytics events.
// App-state changes come from the page's visibility (InstallWebServices wires them to the ads).
// Dialogs, adverts and the review panel are the engine-drawn ones every target shares.
#pragma once

namespace studio {

class Engine;

// Installs every browser service into Services; once, after the engine exists.
void InstallWebServices(Engine& engine);
// The page became hidden (true) or visible again.
void NotifyWebVisibility(bool hidden);

} // namespace studio
