// React with its startTransition watched, for suites that check what runs inside a transition:
// vi.mock('react', async (original) => (await import('./transitionWatch')).watched(await original()));
let depth = 0;

/** Whether the code calling this runs inside a transition. */
export const inTransition = () => depth > 0;

export function watched(react: typeof import('react')) {
  const startTransition = (run: () => void) => {
    depth++;
    try {
      react.startTransition(run);
    } finally {
      depth--;
    }
  };
  return { ...react, default: { ...react, startTransition }, startTransition };
}
