"""Benchmark peer: the oscillator job on SciPy's solve_ivp, as a Python user would run it.

Reads Params.txt, States.txt and LD.txt of the current directory, integrates 0 to HOURS with
RK45 or BDF at rtol 1e-6, atol 1e-8, max_step 1, and writes one row per step with "%f" to
Time.txt and Data.txt, as vemtor_06 does. Prints its counters on standard error.
    python3 scipy_peer.py RK45|BDF HOURS
The equations are those of src/model/derivatives.h, term for term.
"""
import bisect
import sys

from scipy.integrate import solve_ivp


def numbers(path):
    with open(path) as f:
        return [float(x) for x in f.read().split()]


def main():
    method, hours = sys.argv[1], float(sys.argv[2])
    p = [0.0] + numbers("Params.txt")  # p[k] is P(k)
    y0 = numbers("States.txt")[:21]
    ld = numbers("LD.txt")
    ld_time, ld_light = ld[0::2], ld[1::2]

    def light_at(t):
        return ld_light[max(bisect.bisect_right(ld_time, t) - 1, 0)]

    def act(V, xn, Kn):
        return (V * xn) / (Kn + xn)

    def rep(xn, Kn):
        return Kn / (Kn + xn)

    def deg(x, V, K):
        return (V * x) / (K + x)

    def f(t, s):
        y = [0.0] + list(s)  # y[k] is y(k)
        light = light_at(t)
        dark = max(1 - light, 0.0)
        k48n = p[48] ** p[50]
        return [
            rep(y[16] ** p[4], p[3] ** p[4])
            * (light * (p[1] * y[13] + p[2]) + act(p[5], y[9] ** p[6], p[7] ** p[6]))
            - deg(y[1], p[8], p[9]),
            p[79] * y[17] + p[10] * y[1] - p[11] * y[2] + p[12] * y[3] - deg(y[2], p[13], p[14]),
            p[11] * y[2] - p[12] * y[3] - deg(y[3], p[15], p[16]),
            act(p[17], y[12] ** p[18], p[19] ** p[18]) * rep(y[3] ** p[21], p[20] ** p[21])
            - deg(y[4], p[22], p[23]),
            p[81] * y[18] + p[24] * y[4] - p[25] * y[5] + p[26] * y[6]
            - deg(y[5], dark * p[27] + p[28], p[29]),
            p[25] * y[5] - p[26] * y[6] - deg(y[6], dark * p[30] + p[31], p[32]),
            act(p[33], y[6] ** p[34], p[35] ** p[34]) - deg(y[7], p[36], p[37]),
            p[83] * y[19] + p[38] * y[7] - p[39] * y[8] + p[40] * y[9] - deg(y[8], p[41], p[42]),
            p[39] * y[8] - p[40] * y[9] - deg(y[9], p[43], p[44]),
            (light * p[45] * y[13] + ((light * p[46] + p[47]) * k48n) / (k48n + y[6] ** p[50]))
            * rep(y[3] ** p[51], p[49] ** p[51])
            - deg(y[10], p[52], p[53]),
            p[85] * y[20] + p[54] * y[10] - p[55] * y[11] + p[56] * y[12]
            - deg(y[11], p[57], p[58]),
            p[55] * y[11] - p[56] * y[12] - deg(y[12], p[59], p[60]),
            dark * p[61] - deg(y[13], p[63], p[62]) - p[64] * light * y[13],
            light * p[65] * y[13] + act(p[67], y[3] ** p[66], p[68] ** p[66])
            - deg(y[14], p[69], p[70]),
            p[88] * y[21] + p[71] * y[14] - p[72] * y[15] + p[73] * y[16]
            - deg(y[15], p[74], p[75]),
            p[72] * y[15] - p[73] * y[16] - deg(y[16], p[76], p[77]),
            p[78] - deg(y[17], p[8], p[9]),
            p[80] - deg(y[18], p[22], p[23]),
            p[82] - deg(y[19], p[36], p[37]),
            p[84] - deg(y[20], p[52], p[53]),
            p[87] - deg(y[21], p[69], p[70]),
        ]

    sol = solve_ivp(f, (0.0, hours), y0, method=method, rtol=1e-6, atol=1e-8, max_step=1.0)
    if not sol.success:
        sys.exit("solve_ivp: " + sol.message)
    with open("Time.txt", "w") as time, open("Data.txt", "w") as data:
        for k, t in enumerate(sol.t):
            time.write("%f\n" % t)
            data.write("".join("%f\t" % v for v in sol.y[:, k]) + "\n")
    print("steps=%d evals=%d jacobians=%d LU=%d" % (len(sol.t) - 1, sol.nfev, sol.njev, sol.nlu),
          file=sys.stderr)


if __name__ == "__main__":
    main()
