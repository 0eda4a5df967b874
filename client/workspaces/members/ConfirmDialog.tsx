import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { useReturnFocus } from '../../core/ui/useReturnFocus';

export interface ConfirmSpec {
  title: string;
  text: string;
  confirmLabel: string;
  /** The call; the dialog shows busy until it settles, then closes. */
  run: () => Promise<void>;
}

type Ask = (spec: ConfirmSpec) => void;
const AskContext = createContext<Ask | null>(null);

function ConfirmModal({ spec, busy, onCancel, onConfirm }: { spec: ConfirmSpec; busy: boolean; onCancel: () => void; onConfirm: () => void }) {
  useReturnFocus();
  return (
    <Modal opened onClose={busy ? () => undefined : onCancel} title={spec.title} centered>
      <Stack>
        <Text>{spec.text}</Text>
        <Group justify="flex-end">
          <Button variant="default" onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
          <Button color="red" loading={busy} onClick={onConfirm}>
            {spec.confirmLabel}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}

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
      {spec && <ConfirmModal spec={spec} busy={busy} onCancel={close} onConfirm={() => confirm(spec)} />}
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
