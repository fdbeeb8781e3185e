/*
 * Lets a person pick a picture, decodes pictures from disk and saves pictures into album folders.
 * Slow work runs on detached threads: the picker and the async load go there, and their results
 * come back through MainThread::Post, where they are logged and handed to the callback. Both save
 * calls check the names first and then meet in Save, which writes a temporary file, flushes it and
 * only then gives it its final name. The constructor fills in a missing folder and picker, so
 * later calls can use the settings without testing them.
 */
#include "backends/native/NativeGallery.h"

#include "backends/native/DeflateCompressor.h"
#include "backends/native/ImageDecoder.h"
#include "backends/native/NativeFiles.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/gfx/PictureFit.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/services/ServiceLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>
#include <turbojpeg.h>
#include <unistd.h>

namespace studio {

namespace {

// Tries each PATH entry in turn. With "/usr/bin:/bin" the first colon is at 8, so "/usr/bin" is
// tried, the search restarts at 9, and "/bin" is the last entry because no further colon is found.
bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the size itself: after a trailing colon, start equals the size and
    // substr gives an empty entry, which is skipped.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access(CombinePath(dir, program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Runs a program without a shell and returns what it printed, or none when it failed.
std::optional<std::string> RunAndCapture(const std::vector<std::string>& argv)
{
    // The child writes into fds[1] as its standard output and this side reads from fds[0]. The
    // parent must close its own copy of fds[1] after the spawn, or the read loop would never see
    // the end of the output.
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const pid_t pid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buffer[4096];
    // Reads to the end before waiting for the exit: a child that fills the pipe would block, and
    // waiting for it first would hang both. A read interrupted by a signal is tried again.
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    if (!WaitExitedZero(pid))
        return std::nullopt;
    // Drops the line ending a program prints after its answer, so "/home/a.png\n" becomes
    // "/home/a.png".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Cancelling the dialog makes zenity exit with a non-zero code, which RunAndCapture turns into
// none. The title is passed as part of one argument without a shell, so it needs no quoting.
std::optional<std::string> ZenityPicker(const std::string& title, const std::string& mimeType)
{
    if (!OnPath("zenity")) {
        Log::Warning("No file picker is installed (zenity); the pick answers nothing.");
        return std::nullopt;
    }
    std::vector<std::string> argv { "zenity", "--file-selection", "--title=" + title };
    // The filter depends only on the "image/" prefix: "image/png" also offers the other picture
    // types, and a different type gets no filter.
    if (mimeType.starts_with("image/"))
        argv.push_back("--file-filter=Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP *.gif *.GIF "
                       "*.bmp *.BMP *.heic *.HEIC *.heif *.HEIF *.avif *.AVIF");
    std::optional<std::string> chosen = RunAndCapture(argv);
    if (chosen && chosen->empty())
        chosen.reset();
    return chosen;
}

std::string DefaultPicturesFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* v = std::getenv("STUDIO_PICTURES_DIR"); v && *v)
        return v;
    return XdgUserDir("PICTURES", "Pictures");
}

// Flushes the folder entry itself, since fsync on a file does not promise that its name is on the
// disk. Errors are ignored because the picture is already in place by then.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

} // namespace

NativeGallery::NativeGallery(NativeGallerySettings s)
    : settings(std::move(s))
{
    if (settings.picturesDir.empty())
        settings.picturesDir = DefaultPicturesFolder();
    if (!settings.picker)
        settings.picker = ZenityPicker;
}

// Returns at once, before the person has answered; the choice arrives later through the callback,
// with none for a cancelled pick. The thread owns copies of the picker and strings and does not
// use this object.
GalleryPermission NativeGallery::PickImage(
    std::function<void(std::optional<std::string>)> callback, const std::string& title, const std::string& mimeType)
{
    ServiceLog::Record("gallery", { { "op", "pick" }, { "title", title }, { "mimeType", mimeType } });
    // The picker blocks until the person answers, so it runs off the frame loop.
    std::thread([picker = settings.picker, callback = std::move(callback), title, mimeType] {
        std::optional<std::string> answer = picker(title, mimeType);
        // The log entry and the callback both run on the main thread, so callers need no locking
        // of their own.
        MainThread::Post([callback, answer] {
            ServiceLog::Record("gallery",
                { { "op", "picked" }, { "answer", answer ? ServiceFields(*answer) : ServiceFields(nullptr) } });
            if (callback)
                callback(answer);
        });
    }).detach();
    return GalleryPermission::Granted;
}

namespace {

// Used by both the blocking and the async load, so the same options give the same decode in
// either.
ImageLoadOptions DecoderOptions(const PictureLoadOptions& options)
{
    ImageLoadOptions load;
    // Decoded straight to what the device takes; the decoder keeps to the pixel budget.
    load.maxSize = DevicePictureLimits().Side(options.maxSize);
    load.readable = options.readable;
    load.mips = options.mips;
    load.colorSpace = options.linear ? ColorSpace::Linear : ColorSpace::Srgb;
    return load;
}

// Logs the load's outcome (main thread) and hands over the picture.
std::unique_ptr<PixelImage> RecordLoad(const std::string& path, DecodedImage decoded)
{
    ServiceFields fields { { "op", "load" }, { "path", path }, { "loaded", decoded.image != nullptr } };
    if (!decoded.image) {
        fields["error"] = decoded.error;
        Log::Warning("Couldn't decode {}: {}", path, decoded.error);
    } else {
        // The size must be read before the image is moved out at the end.
        fields["width"] = decoded.image->Width();
        fields["height"] = decoded.image->Height();
    }
    ServiceLog::Record("gallery", std::move(fields));
    return std::move(decoded.image);
}

} // namespace

// Decodes on the calling thread and returns null when that fails; the reason goes to the log.
std::unique_ptr<PixelImage> NativeGallery::LoadImageAtPath(const std::string& path, const PictureLoadOptions& options)
{
    return RecordLoad(path, ImageDecoder::DecodeFile(path, DecoderOptions(options)));
}

void NativeGallery::LoadImageAtPathAsync(
    const std::string& path, const PictureLoadOptions& options, std::function<void(std::unique_ptr<PixelImage>)> done)
{
    // The options are converted while the lambda is built, so the device limits are asked for on
    // the calling thread and only the decode runs on the worker.
    std::thread([path, load = DecoderOptions(options), done = std::move(done)] {
        // The image can only be moved, so it sits behind a shared pointer; that keeps the posted
        // lambda copyable.
        auto decoded = std::make_shared<DecodedImage>(ImageDecoder::DecodeFile(path, load));
        MainThread::Post([path, decoded, done] {
            auto picture = RecordLoad(path, std::move(*decoded));
            if (done)
                done(std::move(picture));
        });
    }).detach();
}

// A failed encode becomes an empty vector, which SaveImageToGallery takes as the sign of failure.
std::vector<uint8_t> NativeGallery::EncodePng(const PixelImage& image)
{
    DeflateCompressor compressor;
    PngEncoder encoder(compressor);
    auto bytes = encoder.Encode(image);
    return bytes ? std::move(*bytes) : std::vector<uint8_t> {};
}

std::vector<uint8_t> NativeGallery::EncodeJpeg(const PixelImage& image, int quality)
{
    if (image.ByteSize() == 0 || image.Width() <= 0 || image.Height() <= 0)
        return {};
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    // Starting from a null buffer makes TurboJPEG allocate the output itself, so it has to be
    // released with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int format = image.Format() == PixelFormat::RGBA32 ? TJPF_RGBA : TJPF_RGB;
    // The rows are passed as stored bottom row first, and the flag turns them so that the JPEG
    // stands upright. RowBytes gives the real step between rows, including any padding.
    const int rc = tjCompress2(handle, image.Data(), image.Width(), static_cast<int>(image.RowBytes()), image.Height(),
        format, &jpeg, &size, TJSAMP_420, quality, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
    // The bytes are copied out, and the error text is read, before the buffer and the handle are
    // released.
    std::vector<uint8_t> out;
    if (rc == 0 && jpeg)
        out.assign(jpeg, jpeg + size);
    else
        Log::Error("JPEG encoding failed: {}", tjGetErrorStr2(handle));
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
}

GallerySaveResult NativeGallery::SaveImageToGallery(
    const PixelImage& image, const std::string& album, const std::string& fileName)
{
    GallerySaveResult result;
    // Captures result by reference, so each call logs its state at that moment: the untouched
    // default on a refusal, the name really used after Save.
    const auto record = [&] {
        ServiceLog::Record("gallery",
            { { "op", "save" }, { "album", album }, { "fileName", fileName }, { "width", image.Width() },
                { "height", image.Height() }, { "permission", GalleryPermissionName(result.permission) },
                { "savedAs", result.fileName } });
    };
    // Both names become parts of a path in Save, so they are checked before anything is encoded or
    // created.
    if (!IsPlainFileName(album) || !IsPlainFileName(fileName)) {
        Log::Error("Refused to save \"{}\" into the album \"{}\": only plain names are accepted.", fileName, album);
        record();
        return result;
    }
    std::vector<uint8_t> bytes;
    switch (PictureFileTypeOf(fileName)) {
    case PictureFileType::Png:
        bytes = EncodePng(image);
        break;
    case PictureFileType::Jpeg:
        bytes = EncodeJpeg(image, settings.jpegQuality);
        break;
    case PictureFileType::Unknown:
        Log::Error("Refused to save \"{}\": the name must end in .png, .jpg or .jpeg.", fileName);
        record();
        return result;
    }
    if (bytes.empty()) {
        Log::Error("Couldn't save \"{}\": the picture could not be encoded (no CPU pixels?).", fileName);
        record();
        return result;
    }
    result = Save(bytes, album, fileName);
    record();
    return result;
}

// Writes bytes that are already encoded, without decoding them; width and height only go into the
// log entry.
GallerySaveResult NativeGallery::SaveEncodedToGallery(std::span<const uint8_t> file, int width, int height,
    const std::string& album, const std::string& fileName)
{
    GallerySaveResult result;
    if (!IsPlainFileName(album) || !IsPlainFileName(fileName) || PictureFileTypeOf(fileName) == PictureFileType::Unknown
        || file.empty()) {
        Log::Error("Refused to save \"{}\" into the album \"{}\": give a plain .png, .jpg or .jpeg name and a file.",
            fileName, album);
    } else {
        result = Save(file, album, fileName);
    }
    ServiceLog::Record("gallery",
        { { "op", "save" }, { "album", album }, { "fileName", fileName }, { "width", width }, { "height", height },
            { "permission", GalleryPermissionName(result.permission) }, { "savedAs", result.fileName } });
    return result;
}

// Expects names the callers have already checked. On success the result carries the name and path
// really used; every failure goes through fail and returns a default result.
GallerySaveResult NativeGallery::Save(
    std::span<const uint8_t> bytes, const std::string& album, const std::string& fileName)
{
    GallerySaveResult result;
    const std::string folder = CombinePath(settings.picturesDir, album);
    const auto fail = [&](const char* what, int err) {
        Log::Error("Couldn't save the picture {} into {}: {} ({}).", fileName, folder, what, std::strerror(err));
        return GallerySaveResult {};
    };
    if (!MakeFolders(folder))
        return fail("the album folder cannot be made", errno);

    // The temporary file lies in the album itself because link and rename work only within one
    // file system. mkstemp replaces the six X's in place, and the leading dot hides the file from
    // ordinary listings.
    std::string temp = CombinePath(folder, "." + fileName + ".XXXXXX");
    // mkstemp makes the file accessible to its owner only, hence the change to 0644 once the data
    // is written.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail("no file can be made there", errno);
    // The error is passed by value, so errno is read before unlink can change it.
    const auto discard = [&](const char* what, int err) {
        ::unlink(temp.c_str());
        return fail(what, err);
    };
    size_t written = 0;
    // write may take only part of the data, so the loop goes on from what was accepted. A write
    // that accepts nothing is reported as a full disk, since it sets no errno.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return discard("the file cannot be written", err);
        }
        written += static_cast<size_t>(n);
    }
    (void)::fchmod(fd, 0644);
    // The data reaches the disk before the file gets its final name, so a crash cannot leave a
    // half-written picture under that name. The error is kept first because close may overwrite
    // errno.
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return discard("the file cannot be flushed to the disk", err);
    }
    if (::close(fd) != 0)
        return discard("the file cannot be closed", errno);

    // link() gives the file its name only if that name is free, so nothing is ever replaced,
    // even by a save running at the same moment.
    for (int n = 0; n < 10000; ++n) {
        // The first round tries the name as given; if "name.png" is taken, the next tries
        // "name_1.png", up to suffix 9999.
        const std::string name = n == 0 ? fileName : NumberedFileName(fileName, n);
        const std::string target = CombinePath(folder, name);
        const auto named = [&] {
            SyncFolder(folder);
            result.permission = GalleryPermission::Granted;
            result.fileName = name;
            result.path = target;
            return result;
        };
        // After link the file has two names, so the temporary one is removed. The rename further
        // down moves the file and leaves nothing to remove.
        if (::link(temp.c_str(), target.c_str()) == 0) {
            ::unlink(temp.c_str());
            return named();
        }
        if (errno == EEXIST)
            continue;
        if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) {
            // File systems without hard links: a rename that refuses to replace does the same.
            if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
                return named();
            if (errno == EEXIST)
                continue;
        }
        return discard("the file cannot be given its name", errno);
    }
    return discard("every numbered name is taken", EEXIST);
}

} // namespace studio
