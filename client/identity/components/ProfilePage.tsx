// Placeholder until the identity screens land.
export interface ProfilePageProps {
  onSignOut: () => Promise<void>;
  isSigningOut: boolean;
}

export default function ProfilePage(_props: ProfilePageProps) {
  return <div data-testid="ProfilePage" />;
}
