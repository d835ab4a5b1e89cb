import { PRODUCT_SITE_HOST } from "../config";

interface Props {
  installerVersion: string;
  onOpenSite: () => void;
  onTesterMode: () => void;
}

export function AppFooter({ installerVersion, onOpenSite, onTesterMode }: Props) {
  return (
    <footer className="footer">
      <button type="button" className="footer-brand" onClick={onTesterMode}>
        Kestrane Technologies
      </button>
      <div className="footer-right">
        {installerVersion !== "" && (
          <span className="footer-version">Manager v{installerVersion}</span>
        )}
        <button type="button" className="footer-link" onClick={onOpenSite}>
          {PRODUCT_SITE_HOST}
        </button>
      </div>
    </footer>
  );
}
