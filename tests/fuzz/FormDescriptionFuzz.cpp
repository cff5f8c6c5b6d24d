// The form description reader: text it takes is written back and read again
// to the same objects; text it cannot take is refused with EFormError.
#include "FuzzInput.h"
#include "platform/forms/FormDescription.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    try {
        const platform::TFormObject form =
            platform::ParseFormDescription(std::string(fuzz::Text(Data, Size)));
        if (!(platform::ParseFormDescription(platform::WriteFormDescription(form)) == form))
            std::abort();
    } catch (const platform::EFormError&) {
    }
    return 0;
}
