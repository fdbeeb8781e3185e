/*
 * Plays a parsed scenario against an engine that draws to a headless context, and records what
 * happens in log.jsonl, one JSON object to a line, with captures and the app's saved files beside
 * it. ParsePlayArguments fills the options, then PlayScenario parses the JSON, applies a screen
 * override and hands both to a Runner. Its Run sets up context, input, services and engine in
 * order, loads a scene, plays the steps and takes it all down again. Input steps feed events and
 * then run frames of a fixed length, so timing follows the frame count and not a clock. A step
 * that cannot be done throws StepFailure, which ends the play.
 */
#include "backends/headless/ScenarioRunner.h"

#include "backends/headless/HeadlessContext.h"
#include "backends/native/DeflateCompressor.h"
#include "backends/native/DeflateInflater.h"
#include "backends/native/NativeDraftStore.h"
#include "engine/core/MainThread.h"
#include "engine/services/DraftStore.h"
#include "backends/native/FontEngine.h"
#include "backends/native/ImageDecoder.h"
#include "backends/native/NativeGallery.h"
#include "engine/gfx/BackgroundPngEncoder.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/PictureFit.h"
#include "engine/gfx/PngEncoder.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/services/EngineDialogs.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/scripted/ScriptedServices.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/ToastKeepClear.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/UiSystem.h"

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace studio {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Engine time moves by this much a frame however long the frame really takes, so a slow machine
// plays the same number of frames as a fast one.
constexpr float kFrameSeconds = 1.0f / 60.0f;

json Vec(Vector2 v) { return json::array({v.x, v.y}); }
json Vec(Vector3 v) { return json::array({v.x, v.y, v.z}); }

// The class name of a component without its namespace, as scenario calls name it.
std::string TypeName(const Component& c)
{
    // The argument is a reference to a polymorphic type, so typeid gives the object's real class,
    // not Component. __cxa_demangle allocates its result with malloc, hence std::free as the
    // deleter; if it fails, the raw name is used.
    const char* mangled = typeid(c).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Cuts after the last "::", so "studio::Slider" becomes "Slider". Classes of the same name in
    // different namespaces therefore look alike to a call step.
    if (const size_t colons = name.rfind("::"); colons != std::string::npos)
        name = name.substr(colons + 2);
    return name;
}

// Thrown by a step and its helpers, and caught in Run's step loop. Other exception types are not
// caught there, so a step should report a failure through this one.
struct StepFailure {
    std::string message;
};

// Plays one scenario once. Members are destroyed in reverse order of declaration, so even on an
// early return the engine goes before the fonts and the context; keep that order when adding one.
class Runner {
public:
    Runner(const Scenario& s, const PlayOptions& o) : scenario(s), options(o) {}

    // Returns 0 when the steps all played, 1 when the log, the graphics context or the scene load
    // failed, 2 when the scene name is unknown and 3 when a step failed.
    int Run(const SceneRegistrar& registerScenes);

private:
    void Write(json record)
    {
        // Set last, so it replaces any "frame" field the record already carries. The record is
        // taken by value so that it can be changed here.
        record["frame"] = Time::frameCount();
        log << record.dump() << '\n';
    }
    void Frame() { engine->Frame(kFrameSeconds); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void RunStep(const ScenarioStep& s);
    SceneObject& Named(const std::string& name);
    Vector2 CentreOf(SceneObject& object);
    json Probe(SceneObject& object);
    void Capture(const std::string& name);
    void Call(const step::Call& call);

    // Held by reference, like options: the caller keeps both alive until Run has returned.
    const Scenario& scenario;
    const PlayOptions& options;
    std::ofstream log;
    std::unique_ptr<HeadlessContext> context;
    std::unique_ptr<FontEngine> fonts;
    std::unique_ptr<Engine> engine;
    ScriptedServices services;
    std::shared_ptr<EngineDialogs> dialogs;
};

// Searches without inactive objects first, so an active object wins over a hidden one of the same
// name. The result may thus be inactive, which suits a probe; a tap has to check for itself.
SceneObject& Runner::Named(const std::string& name)
{
    SceneObject* object = engine->GetScene().FindObject(name);
    if (!object)
        object = engine->GetScene().FindObject(name, IncludeInactive::Yes);
    if (!object)
        throw StepFailure{fmt::format("no object is named '{}'", name)};
    return *object;
}

// The mean of the four corners, which holds for a rotated element too. Corners (0,0), (100,0),
// (100,40) and (0,40) add up to (200,80), and a quarter of that is (50,20). Tap feeds the result
// as a touch position, so it relies on world units being screen pixels.
Vector2 Runner::CentreOf(SceneObject& object)
{
    const auto corners = object.Rect().WorldCorners();
    Vector3 sum(0);
    for (const auto& c : corners)
        sum += c;
    return Vector2(sum) * 0.25f;
}

// Reads the state as it stands and runs no frame. Keys for a component appear only if the object
// has that component, so a missing key and a null value mean different things.
json Runner::Probe(SceneObject& object)
{
    UiRect& r = object.Rect();
    const Rect local = r.LocalRect();
    json p = {{"kind", "probe"}, {"object", object.Name()}, {"active", object.ActiveInHierarchy()},
        {"activeSelf", object.ActiveSelf()}, {"tag", object.Tag()}, {"anchoredPosition", Vec(r.anchoredPosition)},
        {"sizeDelta", Vec(r.sizeDelta)}, {"localScale", Vec(r.localScale)},
        {"localEulerAngles", Vec(r.LocalEulerAngles())}, {"position", Vec(r.Position())},
        {"rect", json::array({local.x, local.y, local.width, local.height})}, {"children", object.ChildCount()}, {"siblingIndex", object.SiblingIndex()}};
    if (auto* g = object.GetComponent<Graphic>())
        p["color"] = json::array({g->color.r, g->color.g, g->color.b, g->color.a});
    if (auto* image = object.GetComponent<Image>()) {
        // Null says there is an Image with nothing to show; without an Image the key is left out.
        // The texture below follows the same rule.
        if (image->picture && image->picture->image)
            p["picture"] = json::array({image->picture->image->Width(), image->picture->image->Height()});
        else
            p["picture"] = nullptr;
    }
    if (auto* raw = object.GetComponent<RawImage>()) {
        if (raw->texture)
            p["texture"] = json::array({raw->texture->Width(), raw->texture->Height()});
        else
            p["texture"] = nullptr;
    }
    if (auto* text = object.GetComponent<TextLabel>()) {
        p["text"] = text->text;
        p["font"] = text->font;
        // The unwrapped size the text needs, in the element's units, for layout checks.
        p["textSize"] = Vec(text->PreferredSize(0));
        // Wrapped at the element's width: the lines' size, for labels that wrap.
        p["wrappedSize"] = Vec(text->PreferredSize(local.width));
        p["fontSize"] = text->fontSize;
        const TextEffects& fx = text->effects;
        // An outline needs both a visible colour and a width above 0 to count, while shadow and
        // background go by alpha alone.
        p["effects"] = {{"outline", fx.outlineColor.a > 0 && fx.outlineWidth > 0}, {"shadow", fx.shadowColor.a > 0},
            {"background", fx.backgroundColor.a > 0}};
    }
    if (auto* input = object.GetComponent<TextInput>())
        p["focused"] = input->IsFocused();
    // A control with the keyboard's focus (Tab); a button also shows it in its tint.
    if (auto* button = object.GetComponent<Button>())
        p["keyboardFocus"] = button->IsFocused();
    else if (auto* control = object.GetComponent<Selectable>()) {
        // There may be no current event system, in which case the control counts as not focused.
        const EventSystem* events = EventSystem::Current();
        p["keyboardFocus"] = control->IsInteractable() && events && events->SelectedObject() == &object;
    }
    // What a toast keeps clear of here, screen pixels (null: nothing now).
    if (auto* keep = object.GetComponent<ToastKeepClear>()) {
        const std::optional<Rect> area = keep->Area();
        p["keepClear"] = area ? json::array({area->x, area->y, area->width, area->height}) : json();
    }
    // The comma joins both assignments into one statement, so the if covers the range as well as
    // the value.
    if (auto* slider = object.GetComponent<Slider>())
        p["value"] = slider->Value(), p["range"] = json::array({slider->minValue, slider->maxValue});
    if (auto* picker = object.GetComponent<ColorPicker>())
        p["hsv"] = json::array({picker->Hue(), picker->Saturation(), picker->Value()});
    // Screen pixels, origin bottom-left: the element's rectangle as drawn.
    const Rect screen = ScreenBounds(r);
    p["screenRect"] = json::array({screen.x, screen.y, screen.width, screen.height});
    return p;
}

void Runner::Capture(const std::string& name)
{
    // Takes what the last frame left on the screen, without running another. To capture the effect
    // of a call, the scenario needs a frames or wait step in between.
    auto screen = context->ReadScreen();
    DeflateCompressor compressor;
    PngEncoder encoder(compressor);
    auto png = screen ? encoder.Encode(*screen) : std::nullopt;
    if (!png)
        throw StepFailure{"the screen could not be read or encoded"};
    const fs::path path = fs::path(options.outDir) / (name + ".png");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // A failed open leaves the stream in a failed state too, so one check covers opening and
    // writing.
    if (!out)
        throw StepFailure{fmt::format("cannot write {}", path.string())};
    Write({{"kind", "capture"}, {"name", name}, {"file", path.filename().string()}});
}

// Invokes the method on the first component found whose class name matches and which has the
// method bound, then stops; further matches are not called. No frame is run.
void Runner::Call(const step::Call& call)
{
    for (Component* c : engine->GetScene().FindObjectsOfType<Component>()) {
        if (TypeName(*c) != call.type || !c->HasMethod(call.method))
            continue;
        // Logged before the invocation, so that whatever the method logs or asks of the services
        // comes after its cause in the log.
        Write({{"kind", "call"}, {"target", call.type + "." + call.method}, {"argument", call.argument}});
        c->InvokeMethod(call.method, call.argument);
        return;
    }
    throw StepFailure{fmt::format("no live {} has a bound operation '{}'", call.type, call.method)};
}

// Picks the branch by the step's type at compile time. A type without a branch compiles and does
// nothing, so a new step needs one here. Probe, Capture and Call leave the frame count alone; the
// input steps each end with a frame that takes in what they fed.
void Runner::RunStep(const ScenarioStep& s)
{
    std::visit(
        [&](const auto& st) {
            using T = std::decay_t<decltype(st)>;
            if constexpr (std::is_same_v<T, step::Frames>) {
                Frames(st.count);
            } else if constexpr (std::is_same_v<T, step::Wait>) {
                // Rounds up to whole frames, so a wait is not cut short: 0.51 s is 30.6 frames and
                // plays 31. The small subtraction absorbs float error, since 0.5 s might come out
                // a hair above 30 and would otherwise play 31.
                Frames(static_cast<int>(std::ceil(st.seconds / kFrameSeconds - 1e-4f)));
            } else if constexpr (std::is_same_v<T, step::Tap>) {
                SceneObject& target = Named(st.object);
                if (!target.ActiveInHierarchy())
                    throw StepFailure{fmt::format("'{}' is not active, so it cannot be tapped", st.object)};
                const Vector2 at = CentreOf(target);
                // A person cannot tap what is scrolled or laid out off the screen.
                if (at.x < 0 || at.y < 0 || at.x >= scenario.screenWidth || at.y >= scenario.screenHeight)
                    throw StepFailure{fmt::format("'{}' is off the screen at ({:.0f}, {:.0f})", st.object, at.x, at.y)};
                // Down and up go into separate frames, so the UI sees a press in one and the
                // release in the next.
                Input::FeedTouch(0, at.x, at.y, RawTouch::Down);
                Frame();
                Input::FeedTouch(0, at.x, at.y, RawTouch::Up);
                Frame();
            } else if constexpr (std::is_same_v<T, step::Touches>) {
                for (const ScenarioTouch& t : st.touches) {
                    // Indexed by the touch's stage, which must be 0 to 4: 0 is down, 1 and 2 are
                    // both fed as moves, 3 is up and 4 is cancel. The touches of a step are fed
                    // before its single frame, so they land together.
                    static const RawTouch kinds[] = {
                        RawTouch::Down, RawTouch::Move, RawTouch::Move, RawTouch::Up, RawTouch::Cancel};
                    Input::FeedTouch(t.id, t.position.x, t.position.y, kinds[t.stage]);
                }
                Frame();
            } else if constexpr (std::is_same_v<T, step::Drag>) {
                // Takes frames + 2 frames in all: one for the press, one for each move and one for
                // the release. From x 100 to 200 in 4 frames, the moves go to 125, 150, 175 and
                // 200, so the finger is at its goal before it lifts.
                Input::FeedTouch(0, st.from.x, st.from.y, RawTouch::Down);
                Frame();
                for (int i = 1; i <= st.frames; ++i) {
                    const Vector2 p = st.from + (st.to - st.from) * (static_cast<float>(i) / st.frames);
                    Input::FeedTouch(0, p.x, p.y, RawTouch::Move);
                    Frame();
                }
                Input::FeedTouch(0, st.to.x, st.to.y, RawTouch::Up);
                Frame();
            } else if constexpr (std::is_same_v<T, step::Pinch>) {
                // Puts two fingers at opposite ends of a line through the centre. With centre
                // (500,500) and distance 200, 0 degrees gives (400,500) and (600,500), and 90
                // degrees gives (500,400) and (500,600).
                auto fingers = [&](float distance, float degrees, RawTouch kind) {
                    const float a = degrees * kDeg2Rad;
                    const Vector2 half = Vector2(std::cos(a), std::sin(a)) * (distance * 0.5f);
                    // Finger 0 on the left end, so the line from 0 to 1 starts at 0 degrees.
                    Input::FeedTouch(0, st.center.x - half.x, st.center.y - half.y, kind);
                    Input::FeedTouch(1, st.center.x + half.x, st.center.y + half.y, kind);
                };
                fingers(st.fromDistance, 0, RawTouch::Down);
                Frame();
                for (int i = 1; i <= st.frames; ++i) {
                    const float t = static_cast<float>(i) / st.frames;
                    // Distance and turn advance together. From 200 to 400 with a turn of 90
                    // degrees in 4 frames, the first move has distance 250 at 22.5 degrees.
                    fingers(st.fromDistance + (st.toDistance - st.fromDistance) * t, st.turnDegrees * t, RawTouch::Move);
                    Frame();
                }
                fingers(st.toDistance, st.turnDegrees, RawTouch::Up);
                Frame();
            } else if constexpr (std::is_same_v<T, step::Mouse>) {
                // The move is fed before the button, so the press or release happens at the new
                // position. Any other button text, such as "move", feeds the position alone.
                Input::FeedMouseMove(st.position.x, st.position.y);
                if (st.button == "down")
                    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Down);
                else if (st.button == "up")
                    Input::FeedMouseButton(MouseButton::Primary, ButtonAction::Up);
                Frame();
            } else if constexpr (std::is_same_v<T, step::Key>) {
                // The fields go in as shift, control, alt, while step::Key declares control first,
                // so they cannot be passed in declaration order. The modifiers are cleared right
                // after the key so that they do not carry over into later steps.
                Input::FeedModifiers({st.shift, st.control, st.alt});
                Input::FeedKey(static_cast<Key>(st.key));
                Input::FeedModifiers({});
                Frame();
            } else if constexpr (std::is_same_v<T, step::Drop>) {
                Input::FeedPictureFile(st.path);
                Frame();
            } else if constexpr (std::is_same_v<T, step::Call>) {
                Call(st);
            } else if constexpr (std::is_same_v<T, step::Reply>) {
                // Tested apart from the reply itself, so the message tells a missing dialog from
                // an answer the dialog does not offer.
                if (!dialogs->Model().OpenDialog())
                    throw StepFailure{"no dialog is open to answer"};
                if (!dialogs->Model().Reply(st.text))
                    throw StepFailure{fmt::format("the open dialog has no answer '{}'", st.text)};
                // The reply reaches its method at the start of the next frame, as on a device.
                Frame();
            } else if constexpr (std::is_same_v<T, step::AppState>) {
                const bool background = st.state == "background";
                // Touches are cancelled before the app state changes, so a finger held down by an
                // earlier touches step does not stay down across the switch.
                if (background)
                    Input::CancelAllTouches();
                services.ads->NotifyAppState(background ? AppState::Background : AppState::Foreground);
                Frame();
            } else if constexpr (std::is_same_v<T, step::Probe>) {
                Write(Probe(Named(st.object)));
            } else if constexpr (std::is_same_v<T, step::Capture>) {
                Capture(st.name);
            } else if constexpr (std::is_same_v<T, step::Type>) {
                Input::FeedText(st.text);
                Frame();
            }
        },
        s);
}

int Runner::Run(const SceneRegistrar& registerScenes)
{
    // The error code is not read: if the folder could not be made, opening the log in it fails
    // just below and reports that.
    std::error_code ec;
    fs::create_directories(options.outDir, ec);
    log.open(fs::path(options.outDir) / "log.jsonl", std::ios::trunc);
    if (!log) {
        std::fprintf(stderr, "studio-play: cannot write %s/log.jsonl\n", options.outDir.c_str());
        return 1;
    }
    std::string whyNot;
    context = HeadlessContext::Create(scenario.screenWidth, scenario.screenHeight, &whyNot);
    // The limit comes from the device, so it can be set only once there is a context, and it has
    // to be in place before the first picture is decoded.
    if (context)
        ImageDecoder::SetDeviceTextureLimit(context->Device().MaxTextureSize());
    if (!context) {
        std::fprintf(stderr, "studio-play: no graphics context: %s\n", whyNot.c_str());
        return 1;
    }
    Screen::Set(scenario.screenWidth, scenario.screenHeight, scenario.dpi);
    Input::Reset();
    Input::SetMouseAsFinger(scenario.mouseAsFinger ? MouseAsFinger::On : MouseAsFinger::Off);

    // The sink captures this, as does the service observer below, so both must be removed before
    // the Runner goes, on early returns as well.
    const int sink = Log::AddSink([this](LogLevel level, std::string_view text) {
        if (log)
            Write({{"kind", "log"}, {"level", LogLevelName(level)}, {"text", std::string(text)}});
    });
    Log::SetConsoleEnabled(false);
    // Every service call the app makes, in the order it made them.
    const int observer = ServiceLog::AddObserver([this](const ServiceCall& call) {
        // Copies the call's fields to the top level of the record, beside "kind", rather than
        // nesting them.
        json record = {{"kind", call.kind}};
        for (const auto& [key, value] : call.fields.items())
            record[key] = value;
        Write(std::move(record));
    });

    fonts = std::make_unique<FontEngine>();
    fonts->LoadFont("DejaVu Sans", FontEngine::kDejaVuSans);
    fonts->AddFallbackFont(FontEngine::kSymbola);
    // Hands over a plain pointer while the Runner keeps ownership, so it must be cleared before
    // the fonts are destroyed.
    TextEngine::SetCurrent(fonts.get());
    engine = std::make_unique<Engine>();
    UiSystem::Install(*engine);
    CanvasRenderer::Install(*engine, Color(0.08f, 0.08f, 0.1f, 1));

    // The doubles answer as the scenario says; dialogs and toasts are drawn by the engine so
    // captures show them, and answered by the scenario's reply steps.
    services.gallery->saveFolder = (fs::path(options.outDir) / "gallery").string();
    services.gallery->loader = [](const std::string& path, const PictureLoadOptions& o, std::string& error) {
        ImageLoadOptions options;
        // The options here are the decoder's and hide the Runner's member of that name. The size
        // asked for goes through the device limits first.
        options.maxSize = DevicePictureLimits().Side(o.maxSize);
        options.readable = o.readable;
        options.mips = o.mips;
        options.colorSpace = o.linear ? ColorSpace::Linear : ColorSpace::Srgb;
        auto decoded = ImageDecoder::DecodeFile(path, options);
        error = decoded.error;
        // The move has to be written out, because returning a member of a local object would copy
        // it.
        return std::move(decoded.image);
    };
    services.web->decoder = [](std::span<const uint8_t> bytes, std::string& error) {
        auto decoded = ImageDecoder::DecodeMemory(bytes);
        error = decoded.error;
        return std::move(decoded.image);
    };
    // What the app writes (exports, shares, its data) goes beside the log, for a person to look
    // at, and nothing is left in the temporary folder.
    services.files = std::make_shared<RecordingFiles>((fs::path(options.outDir) / "files").string());
    // Comes after the save folder, loader, decoder and file recorder are set, and before Install,
    // so the app meets the doubles fully set up.
    services.Configure(scenario.settings, scenario.baseDir);
    services.Install();
    SetPlatformZlibCompressor(std::make_shared<DeflateCompressor>());
    SetPlatformInflater(std::make_shared<DeflateInflater>());
    // A draftDir of its own lets several plays with different output folders share one draft. The
    // command line has no switch for it, so the caller sets it in the options. Projects stay under
    // outDir either way.
    const std::string draftDir = options.draftDir.empty() ? options.outDir + "/draft" : options.draftDir;
    DraftStore::Install(std::make_shared<NativeDraftStore>(draftDir, options.outDir + "/projects"));
    SetPlatformJpegEncoder(&NativeGallery::EncodeJpeg);
    dialogs = std::make_shared<EngineDialogs>(*engine);
    Services::SetDialogs(dialogs);
    // Registered once services, stores and dialogs are in place, so that scenes can count on them.
    registerScenes(*engine);

    // Without a scene name, the scene at index 0 is loaded.
    int index = 0;
    if (!options.sceneName.empty()) {
        index = engine->FindScene(options.sceneName);
        if (index < 0) {
            std::fprintf(stderr, "studio-play: no scene is named '%s'\n", options.sceneName.c_str());
            ServiceLog::RemoveObserver(observer);
            Log::RemoveSink(sink);
            return 2;
        }
    }
    int exitCode = 0;
    if (!engine->LoadSceneNow(index)) {
        std::fprintf(stderr, "studio-play: scene %d could not be loaded\n", index);
        exitCode = 1;
    }
    // The condition tests exitCode, so a failed load plays no step and the first failed step is
    // the last one played. The teardown below still runs.
    for (size_t i = 0; exitCode == 0 && i < scenario.steps.size(); ++i) {
        try {
            RunStep(scenario.steps[i]);
        } catch (const StepFailure& failure) {
            // Steps are numbered from 1 in messages. stepTexts is read with the same index as
            // steps, so the two lists must run in parallel.
            std::fprintf(stderr, "studio-play: step %zu %s: %s\n", i + 1, scenario.stepTexts[i].c_str(),
                failure.message.c_str());
            Write({{"kind", "error"}, {"step", i + 1}, {"text", failure.message}});
            exitCode = 3;
        }
    }
    // The teardown order matters. EngineDialogs was built on the engine, so both references to it
    // are dropped before the engine goes.
    Services::Reset();
    dialogs.reset();
    engine.reset();
    // As when the app quits: the last save finishes before the store goes.
    DraftStore::Install(nullptr);
    // Runs work still queued for the main thread. The observer, the sink and the fonts are still
    // there, so what that work logs is recorded.
    MainThread::Drain();
    ServiceLog::RemoveObserver(observer);
    TextEngine::SetCurrent(nullptr);
    fonts.reset();
    Log::RemoveSink(sink);
    Log::SetConsoleEnabled(true);
    // Goes last, after the engine and fonts that may hold graphics resources of it.
    context.reset();
    return exitCode;
}

} // namespace

// Returns false with a message in error; options may then be partly filled. Switches and the
// scenario path can come in any order, and a switch without its value falls through to the
// "unexpected argument" branch.
bool ParsePlayArguments(int argc, char** argv, PlayOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--out" || a == "--scene") && i + 1 < argc) {
            (a == "--out" ? options.outDir : options.sceneName) = argv[++i];
        } else if (a == "--screen" && i + 1 < argc) {
            PlayOptions::Screen screen;
            char end = 0;
            // The result counts the parts read: "1080x1920" gives 2 and "1080x1920@420" gives 3.
            // The extra %c picks up text after the DPI, so "1080x1920@420x" gives 4 and is
            // refused.
            const int read = std::sscanf(argv[++i], "%dx%d@%f%c", &screen.width, &screen.height, &screen.dpi, &end);
            if ((read != 2 && read != 3) || screen.width < 1 || screen.height < 1 || screen.width > 8192
                || screen.height > 8192 || screen.dpi < 0) {
                error = fmt::format("--screen wants WIDTHxHEIGHT or WIDTHxHEIGHT@DPI, 1..8192 pixels, not '{}'", argv[i]);
                return false;
            }
            options.screen = screen;
        } else if (!a.empty() && a[0] != '-' && options.scenarioPath.empty()) {
            // Takes the first argument without a leading dash; a second one is refused as
            // unexpected.
            options.scenarioPath = a;
        } else {
            error = fmt::format("unexpected argument '{}'", a);
            return false;
        }
    }
    if (options.scenarioPath.empty() || options.outDir.empty()) {
        error = "usage: studio-play SCENARIO.json --out DIR [--scene NAME] [--screen WxH[@DPI]]";
        return false;
    }
    return true;
}

// Returns 2 if the scenario cannot be read or parsed, before any engine or output folder exists;
// otherwise the result is that of Runner::Run.
int PlayScenario(const PlayOptions& options, const SceneRegistrar& registerScenes)
{
    std::ifstream in(options.scenarioPath);
    if (!in) {
        std::fprintf(stderr, "studio-play: cannot read %s\n", options.scenarioPath.c_str());
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The scenario's own folder is the base for relative paths in it, so it plays the same from
    // any working directory.
    auto parsed = ParseScenario(text.str(), fs::path(options.scenarioPath).parent_path().string());
    if (auto* error = std::get_if<ScenarioError>(&parsed)) {
        std::fprintf(stderr, "studio-play: %s: %s\n", options.scenarioPath.c_str(), error->message.c_str());
        return 2;
    }
    Scenario& scenario = std::get<Scenario>(parsed);
    // Changes the parsed scenario itself before the Runner sees it, so the context, the Screen and
    // the off-screen check for taps agree on one size. A DPI of 0 keeps the scenario's own.
    if (options.screen) {
        scenario.screenWidth = options.screen->width;
        scenario.screenHeight = options.screen->height;
        if (options.screen->dpi > 0)
            scenario.dpi = options.screen->dpi;
    }
    Runner runner(scenario, options);
    return runner.Run(registerScenes);
}

} // namespace studio
