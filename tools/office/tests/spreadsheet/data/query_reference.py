# The reference answers of the query test, computed by pandas over the CSV
# file the test writes: one line per figure, tab-separated, full precision.
import sys
import pandas as pd

df = pd.read_csv(sys.argv[1], dtype={"Klas": str})
groups = df.groupby("Klas", sort=False)
for klas, g in groups:
    print("\t".join(["group", klas, repr(g["Cijfer"].mean()), repr(float(g["Punten"].sum())),
                     repr(g["Cijfer"].median()), repr(g["Punten"].std(ddof=1)), str(len(g))]))
f = df[(df["Punten"] > 500) & (df["Klas"] == "7B")]
print("\t".join(["filter", str(len(f)), repr(f["Cijfer"].max())]))
