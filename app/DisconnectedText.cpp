/*
 * Words the message for a lost converter, and for a write adds what Res tells about the module's
 * flags.
 */
#include "app/DisconnectedText.h"

#include "buslink/Request.h"

std::string DisconnectedText(const std::string& PortText, const std::string& Doing, int Res,
                             bool Writing) {
    std::string text = "the converter on " + PortText + " was disconnected while " + Doing + ".";
    if (!Writing)
        return text;
    // Any other Res, lrDisconnected among them, gets the last text.
    if (Res == lrDisconnectedAfterSend)
        return text + " The write was sent before it went: may have reached the module: read the "
                      "flags to see.";
    return text + " The write was not sent; the module keeps its flags.";
}
