// gem.dat as a user's editor may leave it, in any encoding: loaded as the
// window loads it, every row's fields read, then written back in the
// encoding it was found in and loaded again.
#include "FuzzInput.h"
#include "checklist/CheckListStrings.h"
#include "platform/forms/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TCheckListStrings names;
    platform::TTextEncoding encoding = platform::TTextEncoding::CodePage;
    try {
        names.LoadFromFile(fuzz::WriteInputFile(Data, Size), &encoding);
    } catch (const platform::EFileError&) {
        return 0;
    }
    for (int i = 0; i < names.Count(); ++i) {
        (void)names.Strings(i);
        (void)names.State(i);
        (void)names.ItemEnabled(i);
        (void)names.ItemTag(i);
    }
    const std::string saved = platform::EncodeText(names.Text(), encoding);
    TCheckListStrings again;
    try {
        again.LoadFromFile(fuzz::WriteInputFile(reinterpret_cast<const std::uint8_t*>(saved.data()),
                                                saved.size()));
    } catch (const platform::EFileError&) {
    }
    return 0;
}
