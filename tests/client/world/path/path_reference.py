"""networkx reference for the path finder tests.
stdin: grid file path, then lines "flood SC SR GC GR" or "astar SC SR GC GR".
stdout per line: flood -> unweighted shortest length inside the 121 x 67 window (-1: none);
astar -> weighted (100 / 140) optimum over the whole grid (-1: none)."""
import sys
import networkx as nx

def main():
    lines = sys.stdin.read().split("\n")
    with open(lines[0]) as f:
        nums = f.read().split()
    cols, rows = int(nums[0]), int(nums[1])
    blocked = [[int(nums[2 + r * cols + c]) != 0 for c in range(cols)] for r in range(rows)]

    def graph(c0, c1, r0, r1):
        g = nx.Graph()
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                if blocked[r][c]:
                    continue
                g.add_node((c, r))
                for dc, dr in ((1, 0), (0, 1), (1, 1), (-1, 1)):
                    nc, nr = c + dc, r + dr
                    if not (c0 <= nc <= c1 and r0 <= nr <= r1) or blocked[nr][nc]:
                        continue
                    if dc and dr and (blocked[r][nc] or blocked[nr][c]):
                        continue
                    g.add_edge((c, r), (nc, nr), weight=140 if dc and dr else 100)
        return g

    whole = graph(0, cols - 1, 0, rows - 1)
    windows = {}
    out = []
    for line in lines[1:]:
        if not line.strip():
            continue
        kind, sc, sr, gc, gr = line.split()
        sc, sr, gc, gr = int(sc), int(sr), int(gc), int(gr)
        try:
            if kind == "flood":
                if (sc, sr) not in windows:
                    windows[(sc, sr)] = graph(max(0, sc - 60), min(cols - 1, sc + 60), max(0, sr - 33), min(rows - 1, sr + 33))
                g = windows[(sc, sr)]
                out.append(nx.shortest_path_length(g, (sc, sr), (gc, gr)))
            else:
                out.append(nx.shortest_path_length(whole, (sc, sr), (gc, gr), weight="weight"))
        except (nx.NetworkXNoPath, nx.NodeNotFound):
            out.append(-1)
    print("\n".join(str(v) for v in out))

main()
