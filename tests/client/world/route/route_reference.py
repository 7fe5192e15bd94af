"""networkx reference for the route search tests.
stdin: lines "link FROM TO" (directed links between stage ids), then lines "ask FROM TO".
stdout per ask: "-1" when TO cannot be reached from FROM (or FROM has no link and is not TO),
else the shortest hop count followed by every first hop (a stage id) that starts a shortest
route, ascending ("0" alone when FROM is TO)."""
import sys
import networkx as nx


def main():
    g = nx.DiGraph()
    out = []
    for line in sys.stdin.read().split("\n"):
        parts = line.split()
        if not parts:
            continue
        a, b = int(parts[1]), int(parts[2])
        if parts[0] == "link":
            g.add_edge(a, b)
            continue
        if a not in g or b not in g:
            out.append("-1")
            continue
        if a == b:
            out.append("0")
            continue
        to_target = nx.single_source_shortest_path_length(g.reverse(copy=False), b)
        if a not in to_target:
            out.append("-1")
            continue
        n = to_target[a]
        hops = sorted(h for h in g.successors(a) if to_target.get(h) == n - 1)
        out.append(" ".join(str(v) for v in [n] + hops))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
