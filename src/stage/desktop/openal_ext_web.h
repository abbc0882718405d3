/* The OpenAL Soft extension names the OpenAL backend (openal_audio.cpp) uses, for the browser
   build, whose OpenAL (emscripten's) has no <AL/alext.h>: float buffers (AL_EXT_float32, which
   it plays) and the loopback device (ALC_SOFT_loopback, which it lacks: the backend asks for
   it and finds it missing). */
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#define AL_FORMAT_MONO_FLOAT32 0x10010
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean (*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
