// The unit the shared precompiled header is made with (cmake/Movalto.cmake).
