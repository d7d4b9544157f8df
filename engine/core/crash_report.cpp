/*
 * Puts the exception that ended the program into one line of text, and separately fills a fixed
 * layout with random digits, which advances the shared generator.
 */
#include "engine/core/crash_report.h"

#include "engine/core/exceptions.h"
#include "engine/core/random.h"
#include "engine/core/text_format.h"

namespace IEX {

std::string DescribeUnhandled(std::exception_ptr error) {
    try {
        // An exception_ptr can't be inspected directly, so it is rethrown and the handlers sort it
        // by type. The pointer must not be null.
        std::rethrow_exception(error);
    } catch (const TextException& text) {
        return I3D::Format("Unhandled Exception (char *): %s", text.Text());
    } catch (const char* text) {
        // A thrown null pointer prints as empty text, since %s needs a real string.
        return I3D::Format("Unhandled Exception (char *): %s", text ? text : "");
    } catch (const std::exception& object) {
        return I3D::Format("Unhandled Exception: %s", object.what());
    } catch (int value) {
        return I3D::Format("Unhandled Exception (int): %d", value);
    } catch (...) {
        return "Unknown Unhandled Exception";
    }
}

namespace {

void AppendRandomHex(std::string& out, int digits) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < digits; ++i) out += kHex[I3D::Random() % 16];
}

}  // namespace

// Takes 144 draws from the generator: 8 groups of 2 digits, then 4 lines of 4 groups of 8.
std::string MakeDebugData() {
    std::string out = "Debug Data:\r\nFlags:\r\n";
    for (int group = 0; group < 8; ++group) {
        if (group) out += ' ';
        AppendRandomHex(out, 2);
    }
    out += "\r\nMemory:";
    for (int line = 0; line < 4; ++line) {
        out += "\r\n";
        for (int group = 0; group < 4; ++group) {
            if (group) out += ' ';
            AppendRandomHex(out, 8);
        }
    }
    out += "\r\nshit happens.";
    out += "\r\nwell maybe you just try restarting the game.\r\ngood luck :)";
    return out;
}

}  // namespace IEX
