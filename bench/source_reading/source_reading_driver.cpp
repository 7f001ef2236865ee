// Reads each file named on the command line as the program reads a source at
// the end of a task (SourceContentSeconds), through the file's own reads, and
// prints the length it finds.
#include <cstdio>

#include "core/SourceReading.h"

namespace {

class FileBytes : public OutputBytes {
public:
    explicit FileBytes(std::FILE* file) : m_file(file)
    {
        std::fseek(m_file, 0, SEEK_END);
        m_size = static_cast<uint64_t>(ftello(m_file));
    }
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) override
    {
        if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
            return 0;
        return std::fread(buffer, 1, count, m_file);
    }

private:
    std::FILE* m_file;
    uint64_t m_size = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::FILE* file = std::fopen(argv[i], "rb");
        if (file == nullptr) {
            std::fprintf(stderr, "%s cannot be opened\n", argv[i]);
            return 1;
        }
        FileBytes bytes(file);
        std::printf("%s: %.3f s\n", argv[i], SourceContentSeconds(bytes));
        std::fclose(file);
    }
    return 0;
}
