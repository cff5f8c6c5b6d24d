/*
 * Wraps the port opener in one that records into a shared capture, and leaves the dialogs and
 * other parts as they came.
 */
#include "app/WindowCapture.h"

#include "platform/serial/PortCapture.h"

#include <QTimer>

#include <memory>

platform::TPlatformParts WithCapture(platform::TPlatformParts Parts, const std::string& FileName) {
    if (FileName.empty())
        return Parts;
    // Copied out as a plain pointer because the callback outlives Parts; the dialogs object must
    // outlive the capture and a queued message.
    platform::Dialogs* dialogs = Parts.dialogs;
    auto capture = std::make_shared<platform::PortCapture>(FileName, [FileName, dialogs](
                                                                         const std::string& why) {
        QTimer::singleShot(0, [FileName, why, dialogs] {
            dialogs->ShowMessage("The capture could not be written to " + FileName + " (" + why +
                                 "). Reading and writing the configuration go on without it.");
        });
    });
    Parts.openPort = platform::CapturingOpener(std::move(Parts.openPort), std::move(capture));
    return Parts;
}
