import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';

export interface ConfirmSpec {
  title: string;
  text: string;
  confirmLabel: string;
  /** The call; the dialog shows busy until it settles, then closes. */
  run: () => Promise<void>;
}

type Ask = (spec: ConfirmSpec) => void;
const AskContext = createContext<Ask | null>(null);

/**
 * Where the membership questions show. It sits above the details panel because the question outlives
 * the panel that asked it: leaving or deleting a group takes it off the screen while the call runs.
 */
export function ConfirmProvider({ children }: { children: ReactNode }) {
  const [spec, setSpec] = useState<ConfirmSpec | null>(null);
  const [busy, setBusy] = useState(false);
  const ask = useCallback<Ask>((next) => setSpec(next), []);
  const close = () => {
    setSpec(null);
    setBusy(false);
  };
  const confirm = (current: ConfirmSpec) => {
    setBusy(true);
    void current.run().finally(() => {
      setBusy(false);
      setSpec((s) => (s === current ? null : s));
    });
  };
  return (
    <AskContext.Provider value={ask}>
      {children}
      {spec && (
        <Modal opened onClose={busy ? () => undefined : close} title={spec.title} centered>
          <Stack>
            <Text>{spec.text}</Text>
            <Group justify="flex-end">
              <Button variant="default" onClick={close} disabled={busy}>
                Cancel
              </Button>
              <Button color="red" loading={busy} onClick={() => confirm(spec)}>
                {spec.confirmLabel}
              </Button>
            </Group>
          </Stack>
        </Modal>
      )}
    </AskContext.Provider>
  );
}

export function useAskToConfirm(): Ask {
  const ask = useContext(AskContext);
  return useMemo(() => {
    if (!ask) throw new Error('useAskToConfirm needs a ConfirmProvider above it');
    return ask;
  }, [ask]);
}
