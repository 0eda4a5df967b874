import { EmptyPage } from '../../core/shell/EmptyPage';

export default function VaultPage() {
  return <EmptyPage title="Vault" heading="Your Vault is empty" text="Files, passwords and notes you keep in your Vault will show up here." />;
}
