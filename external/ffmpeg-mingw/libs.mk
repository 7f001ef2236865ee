# Cross-builds FFmpeg and the codec libraries of the encoder process as static
# mingw-w64 x86_64 libraries. Run by ./build (which fetches the sources) as
#   make -f libs.mk -j N FM_SRC=<sources> FM_PREFIX=<prefix> FM_LOGS=<logs> FM_STAMPS=<stamps>
# Each library is one target; independent ones build side by side, and every
# sub-make shares this make's job slots.

S := $(FM_SRC)
P := $(FM_PREFIX)
L := $(FM_LOGS)
T := $(FM_STAMPS)
# The libraries' own makes see none of our variables.
MAKEOVERRIDES :=
unexport FM_SRC FM_PREFIX FM_LOGS FM_STAMPS S P L T

HOST := x86_64-w64-mingw32
export CC := $(HOST)-gcc-posix
export CXX := $(HOST)-g++-posix
export AR := $(HOST)-ar
export RANLIB := $(HOST)-ranlib
export NM := $(HOST)-nm
export STRIP := $(HOST)-strip
# Optimised, without debug information. x264 and FFmpeg choose their own
# (stronger) flags: they get none of these.
export CFLAGS := -O2
export CXXFLAGS := -O2
export CPPFLAGS := -I$(P)/include
export LDFLAGS := -L$(P)/lib
# Only our own prefix: nothing of the Linux host may leak into a Windows build.
export PKG_CONFIG_LIBDIR := $(P)/lib/pkgconfig
export PKG_CONFIG_PATH :=
# The host's locale must not change what is built.
export LC_ALL := C

AUTOTOOLS = ./configure --host=$(HOST) --build=$(shell uname -m)-linux-gnu --prefix=$(P) \
            --enable-static --disable-shared
# Runs a library's steps with its output in $(L)/<library>.log; on failure the
# log's end is shown.
define steps
	@echo "ffmpeg-mingw: $(notdir $@)"
	@( set -e; cd $(S)/$(notdir $@); $(1) ) >$(L)/$(notdir $@).log 2>&1 \
	  || { tail -n 40 $(L)/$(notdir $@).log; echo "ffmpeg-mingw: $(notdir $@) failed, see $(L)/$(notdir $@).log" >&2; exit 1; }
	@mkdir -p $(P)/licenses/$(notdir $@)
	@cd $(S)/$(notdir $@) && cp $(2) $(P)/licenses/$(notdir $@)/
	@touch $@
endef

all: $(T)/ffmpeg

$(T)/zlib:
	$(call steps, CHOST=$(HOST) ./configure --static --prefix=$(P) && $(MAKE) libz.a && $(MAKE) install, LICENSE)

$(T)/libogg:
	$(call steps, $(AUTOTOOLS) && $(MAKE) && $(MAKE) install, COPYING)

$(T)/libvorbis: $(T)/libogg
	$(call steps, $(AUTOTOOLS) --disable-docs --disable-examples --disable-oggtest \
	  && $(MAKE) && $(MAKE) install, COPYING)

$(T)/libtheora: $(T)/libogg
	$(call steps, $(AUTOTOOLS) --disable-examples --disable-oggtest --disable-vorbistest \
	  --disable-sdltest --disable-spec --disable-doc \
	  && $(MAKE) -C lib && $(MAKE) -C lib install && $(MAKE) -C include install \
	  && $(MAKE) install-pkgconfigDATA, COPYING LICENSE)

$(T)/lame:
	$(call steps, $(AUTOTOOLS) --disable-frontend --disable-decoder --disable-gtktest \
	  && $(MAKE) -C mpglib && $(MAKE) -C libmp3lame && $(MAKE) -C libmp3lame install \
	  && $(MAKE) -C include install, COPYING LICENSE)

$(T)/opencore-amr:
	$(call steps, $(AUTOTOOLS) --disable-examples && $(MAKE) && $(MAKE) install, LICENSE)

$(T)/vo-amrwbenc:
	$(call steps, $(AUTOTOOLS) --disable-examples && $(MAKE) && $(MAKE) install, COPYING)

$(T)/x264:
	$(call steps, CFLAGS= ./configure --host=$(HOST) --cross-prefix=$(HOST)- --prefix=$(P) \
	  --enable-static --disable-cli --bit-depth=8 --disable-opencl \
	  --disable-avs --disable-swscale --disable-lavf --disable-ffms --disable-gpac --disable-lsmash \
	  && $(MAKE) && $(MAKE) install-lib-static, COPYING)

# With our zlib: without it FreeType builds its own copy, whose names clash with it.
$(T)/freetype: $(T)/zlib
	$(call steps, $(AUTOTOOLS) --with-zlib=yes --without-bzip2 --without-png --without-harfbuzz \
	  --without-brotli && $(MAKE) && $(MAKE) install, LICENSE.TXT docs/FTL.TXT)

$(T)/fribidi:
	$(call steps, $(AUTOTOOLS) --disable-docs && $(MAKE) -C gen.tab && $(MAKE) -C lib \
	  && $(MAKE) -C lib install && $(MAKE) install-pkgconfigDATA, COPYING)

# HarfBuzz builds as one translation unit (its own harfbuzz.cc): a fraction of
# the time of file by file, and without a configure step. Unconfigured it
# shapes with its own tables only and locks with Win32 critical sections.
HB_VERSION = $(shell sed -n 's/^\#define HB_VERSION_STRING "\(.*\)"/\1/p' $(S)/harfbuzz/src/hb-version.h)
$(T)/harfbuzz:
	$(call steps, cd src \
	  && sed 's|^#mesondefine \(.*\)|/* #undef \1 */|' hb-features.h.in >hb-features.h \
	  && $(CXX) $(CXXFLAGS) -fno-exceptions -fno-rtti -fno-threadsafe-statics -c harfbuzz.cc -o harfbuzz.o \
	  && $(AR) rcs libharfbuzz.a harfbuzz.o \
	  && mkdir -p $(P)/lib/pkgconfig $(P)/include/harfbuzz && cp libharfbuzz.a $(P)/lib/ && cp hb*.h $(P)/include/harfbuzz/ \
	  && printf '%s\n' 'prefix=$(P)' 'Name: harfbuzz' 'Description: text shaping' 'Version: $(HB_VERSION)' \
	       'Libs: -L$${prefix}/lib -lharfbuzz' 'Cflags: -I$${prefix}/include/harfbuzz' >$(P)/lib/pkgconfig/harfbuzz.pc, COPYING)

$(T)/libass: $(T)/freetype $(T)/fribidi $(T)/harfbuzz
	$(call steps, $(AUTOTOOLS) --disable-fontconfig --disable-libunibreak --enable-directwrite \
	  && $(MAKE) && $(MAKE) install, COPYING)

# zimg, the library of FFmpeg's zscale filter (the encoder's HDR to SDR
# conversion), built without its autotools like HarfBuzz: the portable code and
# the x86 kernels with the instruction sets each needs (it picks them by the
# processor at run time); the AVX-512 kernels are left out. NDEBUG as zimg's
# own build has it outside debugging: its checks sit in the inner loops, and
# with them a picture took some 35 times as long.
ZIMG_VERSION = $(shell sed -n 's/^AC_INIT.\[zimg\], \[\([0-9.]*\)\].*/\1/p' $(S)/zimg/configure.ac)
ZIMG_CXX = $(CXX) $(CXXFLAGS) -std=c++14 -DNDEBUG -DZIMG_X86 -I../src/zimg -c
$(T)/zimg:
	$(call steps, mkdir -p obj && cd obj \
	  && $(ZIMG_CXX) $(addprefix ../src/zimg/,$(addsuffix .cpp,api/zimg \
	       colorspace/colorspace colorspace/colorspace_param colorspace/gamma colorspace/graph colorspace/matrix3 \
	       colorspace/operation colorspace/operation_impl common/cpuinfo common/libm_wrapper common/matrix \
	       depth/blue depth/depth depth/depth_convert depth/dither depth/quantize graph/basic_filter \
	       graph/filtergraph graph/graphbuilder graph/graphnode resize/filter resize/resize resize/resize_impl \
	       unresize/bilinear unresize/unresize unresize/unresize_impl colorspace/x86/operation_impl_x86 \
	       common/x86/cpuinfo_x86 common/x86/x86util depth/x86/depth_convert_x86 depth/x86/dither_x86 \
	       resize/x86/resize_impl_x86)) \
	  && $(ZIMG_CXX) -msse ../src/zimg/colorspace/x86/operation_impl_sse.cpp \
	       ../src/zimg/resize/x86/resize_impl_sse.cpp \
	  && $(ZIMG_CXX) -msse2 $(addprefix ../src/zimg/,$(addsuffix .cpp,colorspace/x86/operation_impl_sse2 \
	       depth/x86/depth_convert_sse2 depth/x86/dither_sse2 depth/x86/error_diffusion_sse2 depth/x86/f16c_sse2 \
	       resize/x86/resize_impl_sse2)) \
	  && $(ZIMG_CXX) -mavx ../src/zimg/colorspace/x86/operation_impl_avx.cpp \
	       ../src/zimg/resize/x86/resize_impl_avx.cpp \
	  && $(ZIMG_CXX) -mavx -mf16c ../src/zimg/depth/x86/f16c_ivb.cpp \
	  && $(ZIMG_CXX) -mavx2 -mf16c -mfma $(addprefix ../src/zimg/,$(addsuffix .cpp, \
	       colorspace/x86/operation_impl_avx2 depth/x86/depth_convert_avx2 depth/x86/dither_avx2 \
	       depth/x86/error_diffusion_avx2 resize/x86/resize_impl_avx2)) \
	  && $(AR) rcs libzimg.a *.o && cd .. \
	  && mkdir -p $(P)/lib/pkgconfig $(P)/include && cp obj/libzimg.a $(P)/lib/ \
	  && cp src/zimg/api/zimg.h src/zimg/api/zimg++.hpp $(P)/include/ \
	  && printf '%s\n' 'prefix=$(P)' 'Name: zimg' 'Description: picture scaling and colour conversion' \
	       'Version: $(ZIMG_VERSION)' 'Libs: -L$${prefix}/lib -lzimg' 'Libs.private: -lstdc++' \
	       'Cflags: -I$${prefix}/include' >$(P)/lib/pkgconfig/zimg.pc, COPYING)

# dav1d, the AV1 decoder (FFmpeg's own AV1 decoder only drives hardware), with
# its assembly kernels (picked by the processor at run time), by meson and a
# cross file written here, since it has no other build.
$(T)/dav1d:
	$(call steps, printf '%s\n' '[binaries]' "c = '$(CC)'" "ar = '$(AR)'" "strip = '$(STRIP)'" \
	       "nasm = 'nasm'" "pkgconfig = 'false'" '[host_machine]' "system = 'windows'" \
	       "cpu_family = 'x86_64'" "cpu = 'x86_64'" "endian = 'little'" >cross.txt \
	  && CFLAGS= meson setup obj --cross-file cross.txt --prefix=$(P) --libdir=lib --default-library=static \
	       --buildtype=release -Denable_tools=false -Denable_tests=false -Denable_examples=false \
	       -Dxxhash_muxer=disabled \
	  && ninja -C obj && ninja -C obj install, COPYING)

# What the encoder process uses: every decoder, demuxer and parser of FFmpeg's
# own (the files a user brings), and only the encoders, muxers and filters that
# its codec table and filter graph name. Bitstream filters come in as the
# muxers need them.
FFMPEG_ENCODERS := libx264 mpeg4 mpeg1video mpeg2video wmv1 wmv2 flv h263 h263p mjpeg \
  libtheora aac libmp3lame ac3 mp2 pcm_s16le pcm_dvd pcm_bluray wmav1 wmav2 libvorbis vorbis \
  libopencore_amrnb libvo_amrwbenc flac
# (3gp, 3g2, mpeg, vcd, svcd and dvd go by the names tgp, tg2, mpeg1system,
# mpeg1vcd, mpeg2svcd and mpeg2dvd here.)
FFMPEG_MUXERS := mp4 psp ipod avi asf mov matroska flv tgp tg2 mpeg1system mpeg1vcd mpeg2svcd mpeg2dvd \
  mpegts mp3 adts ac3 wav ogg
# Filters the graph names (its sources and sinks are always there), and the two
# that libavfilter itself inserts to convert between formats (scale, aresample).
FFMPEG_FILTERS := trim atrim setpts asetpts yadif crop transpose hflip vflip \
  scale pad setsar subtitles fps color overlay format aresample volume anullsrc aformat apad \
  zscale tonemap colorspace
comma := ,
space := $(empty) $(empty)
list = $(subst $(space),$(comma),$(strip $(1)))

$(T)/ffmpeg: $(T)/zlib $(T)/libvorbis $(T)/libtheora $(T)/lame $(T)/opencore-amr $(T)/vo-amrwbenc \
             $(T)/x264 $(T)/libass $(T)/zimg $(T)/dav1d
	$(call steps, CFLAGS= CXXFLAGS= ./configure --prefix=$(P) --target-os=mingw32 --arch=x86_64 \
	  --cross-prefix=$(HOST)- --cc=$(CC) --cxx=$(CXX) --pkg-config=pkg-config --pkg-config-flags=--static \
	  --enable-static --disable-shared --disable-debug --disable-programs --disable-doc \
	  --disable-network --disable-autodetect --enable-w32threads --disable-avdevice --disable-postproc \
	  --enable-gpl --enable-version3 --enable-zlib --enable-libx264 --enable-libmp3lame \
	  --enable-libopencore-amrnb --enable-libopencore-amrwb --enable-libvo-amrwbenc \
	  --enable-libvorbis --enable-libtheora --enable-libass --enable-libzimg --enable-libdav1d \
	  --disable-everything --enable-decoders --enable-demuxers --enable-parsers --enable-protocol=file \
	  --enable-encoder=$(call list,$(FFMPEG_ENCODERS)) --enable-muxer=$(call list,$(FFMPEG_MUXERS)) \
	  --enable-filter=$(call list,$(FFMPEG_FILTERS)) \
	  && $(MAKE) && $(MAKE) install, LICENSE.md COPYING.GPLv3)
