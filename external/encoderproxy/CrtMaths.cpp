// The codecs call these for every frame (the sound encoders' psychoacoustic
// models and quantizers, the rate control). The static C library's versions
// are x87 code, several times slower than the C runtime DLL's, which these
// forward to; results may differ in the last bit, which nothing relies on.
extern "C" {

extern double (*__imp_exp)(double);
extern double (*__imp_log)(double);
extern double (*__imp_pow)(double, double);
extern double (*__imp_cos)(double);
extern double (*__imp_sin)(double);
extern float (*__imp_logf)(float);
extern float (*__imp_cosf)(float);
extern float (*__imp_sinf)(float);

double exp(double x)
{
    return __imp_exp(x);
}

double log(double x)
{
    return __imp_log(x);
}

double pow(double x, double y)
{
    return __imp_pow(x, y);
}

double cos(double x)
{
    return __imp_cos(x);
}

double sin(double x)
{
    return __imp_sin(x);
}

float logf(float x)
{
    return __imp_logf(x);
}

float cosf(float x)
{
    return __imp_cosf(x);
}

float sinf(float x)
{
    return __imp_sinf(x);
}

}  // extern "C"
