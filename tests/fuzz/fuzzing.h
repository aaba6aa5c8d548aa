#pragma once
// Fuzz targets: each target is one function over bytes, LLVMFuzzerTestOneInput. The same source
// builds as a libFuzzer program (tools/fuzz) and as a replay program that runs every file of the
// target's corpus (a ctest entry). A broken expectation ends the process through abort(), so
// libFuzzer keeps the input and the replay entry fails.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

// Ends the process with what was expected when condition is false.
#define FUZZ_EXPECT(condition, what)                                                                         \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzzFailure(__FILE__, __LINE__, #condition, what);                                               \
    } while (false)

[[noreturn]] void fuzzFailure(const char *file, int line, const char *condition, const QString &what);

// Takes parameters off the front of an input: each call consumes what it returns, and past the
// end every call gives zero. rest() is what is left.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : data(data), size(size) {}
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    bool flag() { return byte() & 1; }
    int number(int limit) { return limit > 0 ? byte() % limit : 0; }
    QByteArray rest() const
    {
        return QByteArray(reinterpret_cast<const char *>(data + pos), int(size - pos));
    }
    size_t left() const { return size - pos; }

private:
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
};
