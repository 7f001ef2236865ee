// The test program's own main: GoogleTest alone, no framework, so the encoder
// tests build and run whatever state the program's layers are in.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
