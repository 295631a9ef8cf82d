/* The oscillator model of vemtor_06 for the benchmark peers: the 21 derivatives, the light
   schedule of LD.txt and the readers of the job's input files, in plain C. The equations are
   those of src/model/derivatives.h, term for term. */
#ifndef VEMTOR_PEER_OSCILLATOR_H
#define VEMTOR_PEER_OSCILLATOR_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

enum { NSTATES = 21, NPARAMS = 88 };

typedef struct {
  double p[NPARAMS + 1]; /* p[k] is P(k) */
  double *ldTime, *ldLight;
  size_t ldRows;
} Oscillator;

/* All numbers of a text file; exits with a message when it cannot be read. */
static double* readNumbers(const char* path, size_t* count) {
  FILE* f = fopen(path, "r");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", path);
    exit(2);
  }
  size_t n = 0, cap = 256;
  double* v = malloc(cap * sizeof *v);
  while (fscanf(f, "%lf", &v[n]) == 1)
    if (++n == cap) v = realloc(v, (cap *= 2) * sizeof *v);
  fclose(f);
  *count = n;
  return v;
}

/* Params.txt, LD.txt (time and first light column of two-column rows) and States.txt. */
static void loadJob(Oscillator* m, double y[NSTATES]) {
  size_t n;
  double* p = readNumbers("Params.txt", &n);
  if (n < NPARAMS) exit(3);
  for (int k = 1; k <= NPARAMS; ++k) m->p[k] = p[k - 1];
  free(p);
  double* s = readNumbers("States.txt", &n);
  if (n < NSTATES) exit(3);
  for (int k = 0; k < NSTATES; ++k) y[k] = s[k];
  free(s);
  double* ld = readNumbers("LD.txt", &n);
  m->ldRows = n / 2;
  m->ldTime = malloc(m->ldRows * sizeof(double));
  m->ldLight = malloc(m->ldRows * sizeof(double));
  for (size_t r = 0; r < m->ldRows; ++r) {
    m->ldTime[r] = ld[2 * r];
    m->ldLight[r] = ld[2 * r + 1];
  }
  free(ld);
}

/* Light of the row in force at t: the last row whose time is not above t, else the first. */
static double lightAt(const Oscillator* m, double t) {
  size_t lo = 0, hi = m->ldRows;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (m->ldTime[mid] <= t) lo = mid;
    else hi = mid;
  }
  return m->ldLight[lo];
}

static double act(double V, double xn, double Kn) { return (V * xn) / (Kn + xn); }
static double rep(double xn, double Kn) { return Kn / (Kn + xn); }
static double deg(double x, double V, double K) { return (V * x) / (K + x); }

static void derivatives(const Oscillator* m, double t, const double* y0, double* d) {
  const double* p = m->p;
  const double* y = y0 - 1; /* y[k] is y(k) */
  const double light = lightAt(m, t);
  double Dark = 1 - light;
  if (Dark < 0) Dark = 0;
  d[0] = rep(pow(y[16], p[4]), pow(p[3], p[4])) *
             (light * (p[1] * y[13] + p[2]) + act(p[5], pow(y[9], p[6]), pow(p[7], p[6]))) -
         deg(y[1], p[8], p[9]);
  d[1] = p[79] * y[17] + p[10] * y[1] - p[11] * y[2] + p[12] * y[3] - deg(y[2], p[13], p[14]);
  d[2] = p[11] * y[2] - p[12] * y[3] - deg(y[3], p[15], p[16]);
  d[3] =
      act(p[17], pow(y[12], p[18]), pow(p[19], p[18])) * rep(pow(y[3], p[21]), pow(p[20], p[21])) -
      deg(y[4], p[22], p[23]);
  d[4] = p[81] * y[18] + p[24] * y[4] - p[25] * y[5] + p[26] * y[6] -
         deg(y[5], Dark * p[27] + p[28], p[29]);
  d[5] = p[25] * y[5] - p[26] * y[6] - deg(y[6], Dark * p[30] + p[31], p[32]);
  d[6] = act(p[33], pow(y[6], p[34]), pow(p[35], p[34])) - deg(y[7], p[36], p[37]);
  d[7] = p[83] * y[19] + p[38] * y[7] - p[39] * y[8] + p[40] * y[9] - deg(y[8], p[41], p[42]);
  d[8] = p[39] * y[8] - p[40] * y[9] - deg(y[9], p[43], p[44]);
  {
    const double K48n = pow(p[48], p[50]);
    d[9] = (light * p[45] * y[13] + ((light * p[46] + p[47]) * K48n) / (K48n + pow(y[6], p[50]))) *
               rep(pow(y[3], p[51]), pow(p[49], p[51])) -
           deg(y[10], p[52], p[53]);
  }
  d[10] = p[85] * y[20] + p[54] * y[10] - p[55] * y[11] + p[56] * y[12] - deg(y[11], p[57], p[58]);
  d[11] = p[55] * y[11] - p[56] * y[12] - deg(y[12], p[59], p[60]);
  d[12] = Dark * p[61] - deg(y[13], p[63], p[62]) - p[64] * light * y[13];
  d[13] = light * p[65] * y[13] + act(p[67], pow(y[3], p[66]), pow(p[68], p[66])) -
          deg(y[14], p[69], p[70]);
  d[14] = p[88] * y[21] + p[71] * y[14] - p[72] * y[15] + p[73] * y[16] - deg(y[15], p[74], p[75]);
  d[15] = p[72] * y[15] - p[73] * y[16] - deg(y[16], p[76], p[77]);
  d[16] = p[78] - deg(y[17], p[8], p[9]);
  d[17] = p[80] - deg(y[18], p[22], p[23]);
  d[18] = p[82] - deg(y[19], p[36], p[37]);
  d[19] = p[84] - deg(y[20], p[52], p[53]);
  d[20] = p[87] - deg(y[21], p[69], p[70]);
}

#endif
